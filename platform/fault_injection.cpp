#include "platform/fault_injection.h"

#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

enum class Counted : uint8_t { kAll, kChanges, kLocks, kCommits };

struct FaultPlan {
  bool armed = false;
  Counted counted = Counted::kAll;
  uint64_t at = 0;
  bool exit = false;
  uint16_t code = 0;
  uint64_t count = 0;
};

FaultPlan gPlan;
bool gLoaded = false;

bool ParseNumber(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

bool Parse(const std::string& plan, FaultPlan& out) {
  out = FaultPlan{};
  if (plan.empty()) return true;
  size_t colon = plan.find(':');
  if (colon == std::string::npos) return false;
  std::string where = plan.substr(0, colon), what = plan.substr(colon + 1);
  if (!where.empty() && where[0] >= 'a' && where[0] <= 'z') {
    switch (where[0]) {
      case 'w':
        out.counted = Counted::kChanges;
        break;
      case 'l':
        out.counted = Counted::kLocks;
        break;
      case 'c':
        out.counted = Counted::kCommits;
        break;
      default:
        return false;
    }
    where.erase(0, 1);
  }
  uint64_t code = 0;
  if (!ParseNumber(where, out.at) || out.at == 0) return false;
  if (what == "exit") {
    out.exit = true;
  } else if (!ParseNumber(what, code) || code == 0 || code > UINT16_MAX) {
    return false;
  }
  out.code = static_cast<uint16_t>(code);
  out.armed = true;
  return true;
}

bool Counts(Counted counted, FileOpKind kind) {
  switch (counted) {
    case Counted::kAll:
      return kind != FileOpKind::kLock;
    case Counted::kChanges:
      return kind == FileOpKind::kChange;
    case Counted::kLocks:
      return kind == FileOpKind::kLock;
    case Counted::kCommits:
      return kind == FileOpKind::kCommit;
  }
  return false;
}

}  // namespace

bool ArmFault(const std::string& plan) {
  gLoaded = true;
  if (Parse(plan, gPlan)) return true;
  gPlan = FaultPlan{};
  return false;
}

bool ArmFaultFromEnvironment() {
  const char* plan = std::getenv("HALB_FAULT");
  return ArmFault(plan == nullptr ? "" : plan);
}

uint64_t FaultCount() {
  return gPlan.count;
}

uint16_t FaultCheck(FileOpKind kind) {
  if (!gLoaded) ArmFaultFromEnvironment();
  if (!gPlan.armed || !Counts(gPlan.counted, kind)) return 0;
  if (++gPlan.count != gPlan.at) return 0;
  gPlan.armed = false;
  if (gPlan.exit) _exit(kFaultExitCode);
  return gPlan.code;
}

}  // namespace platform
