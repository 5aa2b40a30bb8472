// The turns of one half of a share check: the writer locks, writes, grows
// and cuts the scratch file, makes, renames, deletes and makes anew a file;
// after each of its turns the other run looks once, and must see it.
#include <string>

#include "platform/clock.h"
#include "platform/region_lock.h"
#include "tools/isamtool/share_check_session.h"

namespace isamtool::share {
namespace {

using namespace platform;

// The bytes the writer locks through a second handle on the scratch file:
// those where the engine takes the fileblock lock of a DIA file and the
// open mark of a data file.
constexpr uint32_t kLockedBytes[] = {0, 0x7FFFFFFF};
// The pattern lies at bytes 64 to 79, clear of the locked byte 0, so the writer can write it
// through one handle while the other holds the locks.
constexpr uint32_t kPatternAt = 64;
constexpr uint32_t kPatternSize = 16;
constexpr uint32_t kBaseSize = kPatternAt + kPatternSize;
// The file goes from 80 bytes to 4176 and then to 100. The three sizes differ, so a size kept from
// an earlier turn cannot pass for the new one.
constexpr uint32_t kGrownSize = 4096 + kBaseSize;
constexpr uint32_t kCutSize = kBaseSize + 20;
// More than the longest content, so that bytes too many at the end of a file are read as well and
// make the comparison in Holds fail.
constexpr uint32_t kReadLimit = 256;
// A lock let go on the other machine is free here well within this.
constexpr uint32_t kReleaseWaitMs = 2000;
constexpr uint8_t kShared = uint8_t{kReadWrite} | uint8_t{kDenyNone};

std::string WriterName(Role writer) {
  return writer == Role::kFirst ? "first" : "second";
}

// The n-th bytes written at kPatternAt, and the n-th file made.
std::string Pattern(Role writer, int n) {
  // The role and number make each write differ from the one before it: "first write 1" is 13
  // characters and gets three dots to fill the 16.
  std::string bytes = WriterName(writer) + " write " + std::to_string(n);
  bytes.resize(kPatternSize, '.');
  return bytes;
}
// The second content is one exclamation mark longer than the first, so an old file seen under the
// same name differs in both size and bytes.
std::string Content(Role writer, int n) {
  return "made by the " + WriterName(writer) + " run" + std::string(n, '!') + "\n";
}

bool WriteAt(DosHandle h, uint32_t at, const std::string& bytes) {
  uint32_t done = 0;
  return DosWriteAt(h, at, bytes.data(), static_cast<uint32_t>(bytes.size()), done) == kDosOk &&
         done == bytes.size();
}

// A DOS write of no bytes sets the file's end at the current position; it cuts a longer file and
// extends a shorter one.
bool CutAt(DosHandle h, uint32_t size) {
  uint32_t position = 0, done = 0;
  return DosSeek(h, size, kFromStart, position) == kDosOk && DosWrite(h, "", 0, done) == kDosOk;
}

// Gives fewer than `count` bytes at the end of the file and none when the read fails, so in both
// cases a comparison with the expected bytes fails.
std::string ReadAt(DosHandle h, uint32_t at, uint32_t count) {
  std::string bytes(count, '\0');
  uint32_t done = 0;
  if (DosReadAt(h, at, bytes.data(), count, done) != kDosOk) return "";
  bytes.resize(done);
  return bytes;
}

// True when `name` opens and holds `content` and nothing else.
bool Holds(const std::string& name, const std::string& content) {
  DosHandle h = kNoHandle;
  if (DosOpen(name, uint8_t{kReadOnly} | uint8_t{kDenyNone}, h) != kDosOk) return false;
  const std::string read = ReadAt(h, 0, kReadLimit);
  DosClose(h);
  return read == content;
}

// `property` is the one charged when this machine itself cannot make or write the file.
void Make(Session& s, const std::string& name, const std::string& content, Property property) {
  DosHandle h = kNoHandle;
  const uint16_t code = DosCreateNew(name, h);
  if (code != kDosOk) {
    s.Fail(property, "a file could not be made here (DOS code " + std::to_string(code) + ")");
    return;
  }
  if (!WriteAt(h, 0, content)) s.Fail(property, "a file made here could not be written");
  DosClose(h);
}

void ExpectSize(Session& s, uint32_t size, const char* change) {
  uint32_t seen = 0;
  if (DosFileSize(s.data(), seen) == kDosOk && seen == size) return;
  s.Fail(kSizes, std::string("the scratch file ") + change + " on the other machine is " +
                     std::to_string(seen) + " bytes long here, not " + std::to_string(size));
}

void ExpectPattern(Session& s, int n) {
  if (ReadAt(s.data(), kPatternAt, kPatternSize) == Pattern(s.writer, n)) return;
  s.Fail(kWrites, "bytes written on the other machine were read here as they were before");
}

// Looked up before the other makes them, so that a lookup kept by the
// client would show.
void ExpectGone(Session& s, Property property, const std::string& name, const char* what) {
  if (DosFileExists(name))
    s.Fail(property, name + ", " + what + " on the other machine, is seen here");
}

// Like the other turns, it reports failures through Fail and returns nothing, so the runs go on
// and the later properties are still checked. The locks are taken through a handle of their own,
// which the writer's next turn closes to let them go.
void HoldAndWrite(Session& s) {
  if (DosOpen(s.names().data, kShared, s.held) != kDosOk) {
    s.Fail(kExcludes, "the scratch file could not be opened a second time");
    return;
  }
  for (uint32_t at : kLockedBytes)
    if (uint16_t code = DosLockRegion(s.held, at, 1))
      s.Fail(kExcludes, "byte " + std::to_string(at) + " could not be locked here (DOS code " +
                            std::to_string(code) + ")");
  // The cut comes first, so that whatever an earlier half or check left past byte 80 is gone
  // before the other run asks for the size.
  if (!CutAt(s.data(), kBaseSize) || !WriteAt(s.data(), kPatternAt, Pattern(s.writer, 1)))
    s.Fail(kWrites, "the scratch file could not be written here");
}

// Here a refused lock is the good outcome. A lock that is granted is let go before the failure is
// noted, or this run would hold a byte that the writer is meant to hold.
void CheckHeldAndWritten(Session& s) {
  for (uint32_t at : kLockedBytes) {
    const uint16_t code = DosLockRegion(s.data(), at, 1);
    if (code == kDosLockViolation) continue;
    if (code == kDosOk) DosUnlockRegion(s.data(), at, 1);
    s.Fail(kExcludes, "byte " + std::to_string(at) +
                          ", locked on the other machine, was not refused here (DOS code " +
                          std::to_string(code) + ")");
  }
  ExpectPattern(s, 1);
  ExpectSize(s, kBaseSize, "cut");
  // Neither name exists yet: Meet removed both before the first half, and by the second half
  // Rename and Clean have. The lookup also gives a client the chance to remember them as missing,
  // which the later turns would bring out.
  ExpectGone(s, kRenames, s.names().created, "renamed");
  ExpectGone(s, kDeletes, s.names().renamed, "deleted");
}

void LetGoWriteAndGrow(Session& s) {
  // The locks are not undone one by one: closing the handle has to release them, and CheckLetGo
  // tests just that.
  DosClose(s.held);
  s.held = kNoHandle;
  // One byte written at 4175 makes the file 4176 bytes long.
  if (!WriteAt(s.data(), kPatternAt, Pattern(s.writer, 2)) ||
      !WriteAt(s.data(), kGrownSize - 1, "."))
    s.Fail(kWrites, "the scratch file could not be written here");
}

// Each byte the other machine let go of, locked here within kReleaseWaitMs.
void CheckLetGo(Session& s) {
  for (uint32_t at : kLockedBytes) {
    // Starts as refused so that the loop runs at least once; it ends on success, on another error,
    // or after 2000 refusals.
    uint16_t code = kDosLockViolation;
    for (uint32_t ms = 0; ms < kReleaseWaitMs && code == kDosLockViolation; ++ms) {
      code = DosLockRegion(s.data(), at, 1);
      if (code == kDosLockViolation) Delay(1);
    }
    if (code == kDosOk) {
      // Let go again, because in the second half this run is the writer and must lock the same
      // bytes through another handle.
      DosUnlockRegion(s.data(), at, 1);
      continue;
    }
    s.Fail(kReleased, "byte " + std::to_string(at) +
                          " stayed locked after the other machine closed the handle that held it"
                          " (DOS code " +
                          std::to_string(code) + ")");
  }
}

void CheckLetGoWrittenAndGrown(Session& s) {
  CheckLetGo(s);
  ExpectPattern(s, 2);
  ExpectSize(s, kGrownSize, "made longer");
}

void CutAndMake(Session& s) {
  // Cuts the file from 4176 bytes to 100, while the data handles of both runs stay open.
  if (!CutAt(s.data(), kCutSize)) s.Fail(kSizes, "the scratch file could not be cut here");
  Make(s, s.names().created, Content(s.writer, 1), kCreates);
}

void CheckCutAndMade(Session& s) {
  ExpectSize(s, kCutSize, "cut");
  if (!Holds(s.names().created, Content(s.writer, 1)))
    s.Fail(kCreates, s.names().created + ", made on the other machine, was not read here");
}

void Rename(Session& s) {
  if (uint16_t code = DosRename(s.names().created, s.names().renamed))
    s.Fail(kRenames, "a file could not be renamed here (DOS code " + std::to_string(code) + ")");
}

// Both sides of a rename are looked at: the old name must be gone and the new one must open with
// the content made before.
void CheckRenamed(Session& s) {
  ExpectGone(s, kRenames, s.names().created, "renamed");
  if (!Holds(s.names().renamed, Content(s.writer, 1)))
    s.Fail(kRenames,
           s.names().renamed + ", the new name given on the other machine, was not read here");
}

void Delete(Session& s) {
  if (uint16_t code = DosDelete(s.names().renamed))
    s.Fail(kDeletes, "a file could not be deleted here (DOS code " + std::to_string(code) + ")");
}

void CheckDeleted(Session& s) {
  ExpectGone(s, kDeletes, s.names().renamed, "deleted");
}

// Takes the very name just deleted, with other content, so a run that still remembers the name as
// missing, or the old file under it, is found out by CheckMadeAnew.
void MakeAnew(Session& s) {
  Make(s, s.names().renamed, Content(s.writer, 2), kCreates);
}

void CheckMadeAnew(Session& s) {
  if (!Holds(s.names().renamed, Content(s.writer, 2)))
    s.Fail(kDeletes, s.names().renamed +
                         ", deleted and made anew on the other machine, did not open as the new"
                         " file here");
}

// Leaves neither name behind for the next half, whose first check expects both to be missing. The
// result is ignored, since an earlier failure may have left no file to delete.
void Clean(Session& s) {
  DosDelete(s.names().renamed);
}

}  // namespace

// The place in this list is the turn's number and so its lock byte; both runs must therefore have
// the same list. Writer and checker alternate, and the writer has both the first and the last
// turn, so that the turns still alternate between the runs where the halves meet: turn 12 is the
// first run's, turn 13 the second's.
const std::vector<Turn>& HalfTurns() {
  static const std::vector<Turn> turns = {
      {true, HoldAndWrite},
      {false, CheckHeldAndWritten},
      {true, LetGoWriteAndGrow},
      {false, CheckLetGoWrittenAndGrown},
      {true, CutAndMake},
      {false, CheckCutAndMade},
      {true, Rename},
      {false, CheckRenamed},
      {true, Delete},
      {false, CheckDeleted},
      {true, MakeAnew},
      {false, CheckMadeAnew},
      {true, Clean},
  };
  return turns;
}

}  // namespace isamtool::share
