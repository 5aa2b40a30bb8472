/*
 * Counts the file operations a plan selects and acts when the count reaches the chosen one.
 * ArmFault fills the single process-wide plan; FaultCheck runs before an operation, filters by
 * kind and file, and leaves counting and acting to Fire. Failing, exiting and cutting the power
 * happen there, while a stop is only noted and carried out by FaultAfter, once the operation's
 * result is known.
 */
#include "platform/fault_injection.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/power_cut.h"

namespace platform {
namespace {

enum class Counted : uint8_t { kAll, kEverything, kChanges, kDurable, kLocks, kRegions, kCommits };
enum class Action : uint8_t { kFail, kExit, kCut, kTorn, kStop };

struct FaultPlan {
  bool armed = false;
  Counted counted = Counted::kAll;
  uint64_t at = 0;
  bool repeat = false;
  Action action = Action::kFail;
  uint16_t code = 0;
  std::string file;  // empty: every file
  uint64_t count = 0;
};

FaultPlan gPlan;
// Set by every ArmFault call, so the first-use read in Armed cannot replace a plan that a caller
// has already armed.
bool gLoaded = false;
// A stop plan's operation has been let through: the stop waits for its
// result.
bool gStopPending = false;

bool ParseNumber(const std::string& text, uint64_t& value) {
  // Eighteen digits stay below 10^18, which fits in 64 bits, so the sum below cannot wrap.
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

bool ParseCounted(char letter, Counted& counted) {
  switch (letter) {
    case 'a':
      counted = Counted::kEverything;
      return true;
    case 'w':
      counted = Counted::kChanges;
      return true;
    case 'p':
      counted = Counted::kDurable;
      return true;
    case 'l':
      counted = Counted::kLocks;
      return true;
    case 'r':
      counted = Counted::kRegions;
      return true;
    case 'c':
      counted = Counted::kCommits;
      return true;
  }
  return false;
}

// "[letter]N[+]"
bool ParseWhere(std::string where, FaultPlan& out) {
  // In "w1+" the letter selects kChanges, the plus sets `repeat`, and "1" is left for ParseNumber.
  // Without a letter the default kAll stays.
  if (!where.empty() && where[0] >= 'a' && where[0] <= 'z') {
    if (!ParseCounted(where[0], out.counted)) return false;
    where.erase(0, 1);
  }
  if (!where.empty() && where.back() == '+') {
    out.repeat = true;
    where.pop_back();
  }
  return ParseNumber(where, out.at) && out.at != 0;
}

bool ParseAction(const std::string& what, FaultPlan& out) {
  if (what == "exit") return out.action = Action::kExit, true;
  if (what == "cut") return out.action = Action::kCut, true;
  if (what == "torn") return out.action = Action::kTorn, true;
  if (what == "stop") return out.action = Action::kStop, true;
  // Zero is refused as a code because FaultCheck returns 0 to let an operation go on.
  uint64_t code = 0;
  if (!ParseNumber(what, code) || code == 0 || code > UINT16_MAX) return false;
  out.code = static_cast<uint16_t>(code);
  return true;
}

// A refused plan may leave `out` half filled; ArmFault then resets it. An empty plan is valid and
// stays unarmed.
bool Parse(const std::string& plan, FaultPlan& out) {
  out = FaultPlan{};
  if (plan.empty()) return true;
  size_t colon = plan.find(':');
  if (colon == std::string::npos) return false;
  std::string what = plan.substr(colon + 1);
  size_t at = what.find('@');
  if (at != std::string::npos) {
    out.file = what.substr(at + 1);
    what.erase(at);
    if (out.file.empty()) return false;
  }
  if (!ParseWhere(plan.substr(0, colon), out) || !ParseAction(what, out)) return false;
  // Only a returned code can recur: exit, cut and torn end the process the first time, and a stop
  // moves on through FaultAfter.
  if (out.repeat && out.action != Action::kFail) return false;
  out.armed = true;
  return true;
}

bool Counts(Counted counted, FileOpKind kind) {
  switch (counted) {
    case Counted::kAll:
      return kind == FileOpKind::kRead || kind == FileOpKind::kChange ||
             kind == FileOpKind::kCommit;
    case Counted::kEverything:
      return kind != FileOpKind::kLock && kind != FileOpKind::kMark;
    case Counted::kChanges:
      return kind == FileOpKind::kChange;
    case Counted::kDurable:
      return kind == FileOpKind::kChange || kind == FileOpKind::kCommit;
    case Counted::kLocks:
      return kind == FileOpKind::kLock;
    case Counted::kRegions:
      return kind == FileOpKind::kLock || kind == FileOpKind::kMark;
    case Counted::kCommits:
      return kind == FileOpKind::kCommit;
  }
  return false;
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// True when the last part of `path` is the plan's file, ignoring case.
bool IsPlanFile(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.size() != gPlan.file.size()) return false;
  for (size_t i = 0; i < base.size(); ++i)
    if (Upper(base[i]) != Upper(gPlan.file[i])) return false;
  return true;
}

// readlink adds no terminator, so its length bounds the string. A failure gives an empty path,
// which matches no named plan file.
std::string PathOfHandle(int handle) {
  char target[4096];
  ssize_t n =
      readlink(("/proc/self/fd/" + std::to_string(handle)).c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

bool Armed(FileOpKind kind) {
  if (!gLoaded) ArmFaultFromEnvironment();
  return gPlan.armed && Counts(gPlan.counted, kind);
}

uint16_t Fire() {
  // With `at` 3, two calls return 0 and the third acts. A one-shot plan is disarmed first, so the
  // count rests at 3; a repeating one goes on returning its code.
  if (++gPlan.count < gPlan.at) return 0;
  if (!gPlan.repeat) gPlan.armed = false;
  if (gPlan.action == Action::kStop) return gStopPending = true, 0;
  if (gPlan.action == Action::kExit) _exit(kFaultExitCode);
  if (gPlan.action != Action::kFail) CutPower(gPlan.action == Action::kTorn);
  return gPlan.code;
}

}  // namespace

bool ArmFault(const std::string& plan) {
  gLoaded = true;
  gStopPending = false;
  bool read = Parse(plan, gPlan);
  if (!read) gPlan = FaultPlan{};
  // PowerCutKeep empties the undo log whichever value it gets, so a cut takes back only writes
  // made after this arming.
  PowerCutKeep(gPlan.armed && (gPlan.action == Action::kCut || gPlan.action == Action::kTorn));
  return read;
}

bool ArmFaultFromEnvironment() {
  const char* plan = std::getenv("HALB_FAULT");
  return ArmFault(plan == nullptr ? "" : plan);
}

uint64_t FaultCount() {
  return gPlan.count;
}

// A stop waits for an operation that succeeds: a failed one hands the stop
// on to the next counted operation.
uint16_t FaultAfter(uint16_t result) {
  if (!gStopPending) return result;
  // Cleared before the signal, so the process does not stop again at its next operation after
  // SIGCONT.
  gStopPending = false;
  if (result == 0) {
    std::raise(SIGSTOP);
  } else {
    gPlan.armed = true;
    // If the third operation failed, `count` is 3 and `at` becomes 4, which the next counted
    // operation reaches in Fire.
    gPlan.at = gPlan.count + 1;
  }
  return result;
}

uint16_t FaultCheck(FileOpKind kind, int handle) {
  // Armed goes first because it may load the plan whose `file` is read next.
  if (!Armed(kind)) return 0;
  if (!gPlan.file.empty() && !IsPlanFile(PathOfHandle(handle))) return 0;
  return Fire();
}

uint16_t FaultCheck(FileOpKind kind, const std::string& name) {
  if (!Armed(kind)) return 0;
  if (!gPlan.file.empty() && !IsPlanFile(name)) return 0;
  return Fire();
}

}  // namespace platform
