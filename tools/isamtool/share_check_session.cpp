/*
 * Plays one run's side of the share check, with byte-range locks on one lock file as the only
 * signals. Open makes the files, Elect gives the run its role, Meet takes the run's turn bytes and
 * presence byte and waits for the other's, and Play walks the turns; each needs the one before to
 * have returned true. Reasons against a property gather in why_, while problem tells why the check
 * could not go on.
 */
#include "tools/isamtool/share_check_session.h"

#include <random>

#include "platform/clock.h"
#include "platform/machine_name.h"
#include "platform/region_lock.h"

namespace isamtool::share {
namespace {

using namespace platform;

// Bytes of the lock file that the runs lock, far past the claim, the only
// bytes it holds.
constexpr uint32_t kFirstRunByte = 0x7FFFFF00;
constexpr uint32_t kSecondRunByte = kFirstRunByte + 1;
// Indexed by Role: the first run holds 0x7FFFFF02, the second 0x7FFFFF03.
constexpr uint32_t kPresenceBytes[] = {kFirstRunByte + 2, kFirstRunByte + 3};
// Turn t has the byte kTurnBytes + t: the 26 turns of the two halves take 0x7FFFFF10 to
// 0x7FFFFF29.
constexpr uint32_t kTurnBytes = kFirstRunByte + 0x10;  // one a turn
// The first run's claim: what it finds there instead tells of another run
// that took the first run's byte as well.
constexpr uint32_t kClaimAt = 0;
constexpr uint32_t kClaimSize = 32;
constexpr uint32_t kTurnProbeMs = 1;
constexpr uint32_t kMeetProbeMs = 10;
constexpr int kClaimEveryProbes = 10;
// A byte only ever tried (never held) by the other run is free within this.
constexpr uint32_t kRetryMs = 1000;
// The second run ends right after its last turn.
constexpr uint32_t kEndWaitMs = 10000;
constexpr uint8_t kShared = uint8_t{kReadWrite} | uint8_t{kDenyNone};

// Both runs may find the file missing at the same moment. The one whose create comes second gets
// kDosFileExists and opens the file the other has made.
uint16_t OpenOrCreate(const std::string& name, DosHandle& handle) {
  uint16_t code = DosOpen(name, kShared, handle);
  if (code != kDosFileNotFound) return code;
  code = DosCreateNew(name, handle);
  return code == kDosFileExists ? DosOpen(name, kShared, handle) : code;
}

// kDosOk when no other handle holds the byte (the lock taken to find out
// is let go at once), kDosLockViolation while one does.
uint16_t Probe(DosHandle handle, uint32_t offset) {
  uint16_t code = DosLockRegion(handle, offset, 1);
  if (code == kDosOk) DosUnlockRegion(handle, offset, 1);
  return code;
}

Role Other(Role role) {
  return role == Role::kFirst ? Role::kSecond : Role::kFirst;
}

// Padded to kClaimSize, since ClaimedByOther reads and compares exactly that many bytes.
std::string NewClaim() {
  std::random_device random;
  std::string claim = MachineName() + " " + std::to_string(random()) + std::to_string(random());
  claim.resize(kClaimSize, ' ');
  return claim;
}

}  // namespace

Session::Session(const std::string& folder, int waitSeconds)
    : folder_(folder), waitSeconds_(waitSeconds) {
  const std::string base = folder + "/SHARECHK.";
  names_ = {base + "LCK", base + "TMP", base + "NEW", base + "REN"};
}

Session::~Session() {
  for (DosHandle h : {lock_, data_, held})
    if (h != kNoHandle) DosClose(h);
}

// An empty reason is what Holds takes for a property that holds, so `why` must not be empty.
void Session::Fail(Property property, const std::string& why) {
  if (why_[property].empty()) why_[property] = why;
}

bool Session::Open() {
  uint16_t code = OpenOrCreate(names_.lock, lock_);
  if (code == kDosOk) code = OpenOrCreate(names_.data, data_);
  if (code == kDosOk) return true;
  problem = code == kDosPathNotFound ? "no folder " + folder_
                                     : "its scratch files cannot be made in " + folder_ +
                                           " (DOS code " + std::to_string(code) + ")";
  return false;
}

bool Session::Elect() {
  const uint16_t code = DosLockRegion(lock_, kFirstRunByte, 1);
  if (code == kDosOk) return true;
  if (code != kDosLockViolation) {
    Fail(kExcludes,
         "a byte-range lock cannot be taken here (DOS code " + std::to_string(code) + ")");
    problem = "locks do not work in " + folder_;
    return false;
  }
  // The role is set before the second byte is tried: a third run fails as a second one, and
  // RemoveScratch then leaves the files of the two that are running.
  role_ = Role::kSecond;
  if (TakeRetried(kSecondRunByte)) return true;
  problem = "two other runs check " + folder_ + " already";
  return false;
}

// Tries about once a millisecond while the byte is refused, since the other run's Probe may be
// holding it for a moment. Any other error ends the tries at once.
bool Session::TakeRetried(uint32_t offset) {
  for (uint32_t ms = 0; ms < kRetryMs; ++ms) {
    const uint16_t code = DosLockRegion(lock_, offset, 1);
    if (code == kDosOk) return true;
    if (code != kDosLockViolation) break;
    Delay(1);
  }
  return false;
}

// With 13 turns in a half, turn 13 is entry 0 of the second half, a writer's turn, so the second
// run acts; turn 14 is entry 1, a look at what was written, so the first run does.
Role Session::ActorOf(size_t turn) const {
  const size_t half = HalfTurns().size();
  const Role writer = turn < half ? Role::kFirst : Role::kSecond;
  return HalfTurns()[turn % half].byWriter ? writer : Other(writer);
}

bool Session::TakeOwnTurns() {
  for (size_t t = 0; t < 2 * HalfTurns().size(); ++t) {
    if (ActorOf(t) != role_) continue;
    const uint16_t code = DosLockRegion(lock_, kTurnBytes + static_cast<uint32_t>(t), 1);
    if (code == kDosOk) continue;
    problem = "the byte of a turn could not be locked (DOS code " + std::to_string(code) + ")";
    return false;
  }
  return true;
}

// A scratch name that an earlier check left would be taken for one that
// the other run made: the first run removes them before the two meet.
bool Session::Meet() {
  if (role_ == Role::kFirst) {
    DosDelete(names_.created);
    DosDelete(names_.renamed);
    claim_ = NewClaim();
    uint32_t done = 0;
    DosWriteAt(lock_, kClaimAt, claim_.data(), kClaimSize, done);
  }
  // The turn bytes come before the presence byte: once the other run sees this one present, it may
  // wait for a turn, and a turn byte not yet taken would look like a turn already done.
  if (!TakeOwnTurns()) return false;
  if (!TakeRetried(kPresenceBytes[static_cast<int>(role_)])) {
    problem = "this run's byte of the lock file stayed locked";
    return false;
  }
  return WaitForOther();
}

// A failed or short read is no sign of another run; only a whole claim that differs from this
// run's is.
bool Session::ClaimedByOther() {
  std::string read(kClaimSize, '\0');
  uint32_t done = 0;
  return DosReadAt(lock_, kClaimAt, read.data(), kClaimSize, done) == kDosOk &&
         done == kClaimSize && read != claim_;
}

bool Session::WaitForOther() {
  const uint32_t other = kPresenceBytes[static_cast<int>(Other(role_))];
  // A wait of 30 seconds gives 30 * 1000 / 10 = 3000 probes.
  const int probes = waitSeconds_ * 1000 / static_cast<int>(kMeetProbeMs);
  for (int probe = 0; probe < probes; ++probe) {
    const uint16_t code = Probe(lock_, other);
    // The refusal is the sign hoped for: the other run holds its presence byte, and so its turn
    // bytes as well.
    if (code == kDosLockViolation) return true;
    if (code != kDosOk) break;
    if (role_ == Role::kFirst && probe % kClaimEveryProbes == 0 && ClaimedByOther()) {
      Fail(kExcludes, "another run took the first run's byte as well");
      problem = "the other run took the same lock";
      return false;
    }
    Delay(kMeetProbeMs);
  }
  problem = "no other run met within " + std::to_string(waitSeconds_) +
            " s (should one wait on the other machine, its locks are not seen here)";
  return false;
}

bool Session::OtherPresent() {
  return Probe(lock_, kPresenceBytes[static_cast<int>(Other(role_))]) == kDosLockViolation;
}

// Getting the lock on the other run's turn byte is the signal that its turn is done. The byte then
// stays locked by this run, which does no harm, as a turn's byte is used once.
bool Session::WaitForTurn(size_t turn) {
  const uint32_t byte = kTurnBytes + static_cast<uint32_t>(turn);
  const int probes = waitSeconds_ * 1000 / static_cast<int>(kTurnProbeMs);
  for (int probe = 0;; ++probe) {
    const uint16_t code = DosLockRegion(lock_, byte, 1);
    if (code == kDosOk) break;
    if (code != kDosLockViolation || probe >= probes) {
      problem = "the other run did not end its turn";
      return false;
    }
    Delay(kTurnProbeMs);
  }
  // The other's bytes all go when it ends: its last turn alone may be.
  if (turn + 1 < 2 * HalfTurns().size() && !OtherPresent()) {
    problem = "the other run ended before the check was done";
    return false;
  }
  return true;
}

bool Session::Play() {
  const size_t half = HalfTurns().size(), turns = 2 * half;
  for (size_t t = 0; t < turns; ++t) {
    if (ActorOf(t) != role_) continue;
    // Turn 0 has none before it to wait for.
    if (t > 0 && ActorOf(t - 1) != role_ && !WaitForTurn(t - 1)) return false;
    // Set by both runs before they act, since the checking run works out the bytes and contents it
    // expects from the writer's role.
    writer = t < half ? Role::kFirst : Role::kSecond;
    HalfTurns()[t % half].act(*this);
    // Must stay the last step of a turn: the other run looks as soon as the byte is free.
    DosUnlockRegion(lock_, kTurnBytes + static_cast<uint32_t>(t), 1);
  }
  // The last turn is the second run's, so it is the first run that waits here.
  if (ActorOf(turns - 1) != role_ && !WaitForTurn(turns - 1)) return false;
  checked = true;
  return true;
}

// The second run's presence byte goes when its lock file handle closes, so this may be called only
// after Play returned true; before that the byte is rightly held.
void Session::CheckOtherEnded() {
  for (uint32_t ms = 0; ms < kEndWaitMs; ++ms) {
    if (!OtherPresent()) return;
    Delay(1);
  }
  Fail(kReleased, "the other run's locks were still held " + std::to_string(kEndWaitMs / 1000) +
                      " s after its last turn");
}

void Session::RemoveScratch() {
  for (DosHandle* h : {&lock_, &data_, &held}) {
    // Closing the lock file lets go of this run's locks on it. The handles are reset so that the
    // destructor does not close them again.
    if (*h != kNoHandle) DosClose(*h);
    *h = kNoHandle;
  }
  if (role_ != Role::kFirst) return;
  for (const std::string* name : {&names_.data, &names_.created, &names_.renamed, &names_.lock})
    DosDelete(*name);
}

}  // namespace isamtool::share
