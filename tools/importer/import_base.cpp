// The database side of an import run: its open with the three outcomes, its
// lock with the busy question, its close and its rebuilds.
#include <string>
#include <vector>

#include "isam/isam.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/process.h"
#include "text/text_ops.h"
#include "tools/importer/import_steps.h"

namespace importer {
namespace {

void Open(FileBlock& fb, const ImportBase& base) {
  const bool network = OnNetwork();
  BTOpenFileBlock(fb, base.openName, false, false, network, network);
}

constexpr int16_t kDosFileExists = 80;

// A data file too short to hold its header area holds no record: a create
// cut short left it, and with no saved file beside it the database is
// created anew.
bool DataFileIsStub(const ImportBase& base) {
  if (platform::DosFileExists(base.savedName)) return false;
  platform::DosHandle h = platform::kNoHandle;
  if (platform::DosOpen(base.openName, platform::kDenyNone, h) != 0) return false;
  uint32_t size = 0;
  bool stub =
      platform::DosFileSize(h, size) == 0 && size < static_cast<uint32_t>(base.recordLength);
  platform::DosClose(h);
  return stub;
}

// False when another station holds the fileblock; any other failure ends
// the run. A data file that another run created meanwhile is opened as it
// is: the create never makes a database anew over files that exist.
bool Create(const ImportBase& base) {
  BTCreateFileBlock(base.openName, base.recordLength, base.keyCount, base.keyDefs);
  if (IsamSucceeded) return true;
  if (IsamErrorNum == IsamErrLockBusy) return false;
  const bool exists = IsamDosCode == kDosFileExists;
  if (exists && platform::DosFileExists(base.openName) && !DataFileIsStub(base)) return true;
  std::vector<std::string> details;
  if (exists)
    details = {"A file of the database exists without " + std::string(base.openName) + ":",
               "it is not created anew over it."};
  EndAfterFailure("BTCreateFileBlock failed.", true, kExitFailed, details);
}

[[noreturn]] void EndOpenFailed(const ImportBase& base) {
  std::vector<std::string> details;
  // The engine replays nothing of a journal that does not fit the files:
  // moved away, it no longer holds up the runs.
  if (IsamErrorNum == IsamErrRollbackFailed)
    details = {std::string(base.diaName) + " holds a journal that cannot be replayed.",
               "A replay needs the data and index files it was written for, both writable.",
               "A journal of other files (a backup put back) or a damaged one is not replayed:",
               "move " + std::string(base.diaName) + " away and run again."};
  EndAfterFailure("BTOpenFileBlock failed.", true, kExitFailed, details);
}

// A fileblock of another record length or key count would have its records
// written at the wrong places: it is left as it is.
void RefuseOtherLayout(FileBlock fb, const ImportBase& base) {
  int32_t length = 0;
  uint16_t keys = 0;
  BTFileBlockLayout(fb, length, keys);
  if (length == base.recordLength && keys == base.keyCount) return;
  IsamErrorNum = IsamErrMustRebuild;
  EndAfterFailure("BTOpenFileBlock failed.", true, kExitFailed,
                  {"Expected record length " + NumToText(base.recordLength, 0) + " and " +
                   NumToText(base.keyCount, 0) + " keys, found " + NumToText(length, 0) + " and " +
                   NumToText(keys, 0) + "."});
}

enum class Outcome { kOpen, kAgain, kBusy };

// One try at an open fileblock. A fileblock that must be rebuilt is rebuilt
// once; a missing one is created once, unless a saved file shows that it is
// only moved aside by a rebuild.
Outcome TryOpen(FileBlock& fb, const ImportBase& base, bool& repaired) {
  Open(fb, base);
  if (IsamSucceeded && !platform::DosFileExists(base.savedName)) return Outcome::kOpen;
  if (IsamSucceeded) {  // a rebuild left its saved file beside the data file
    BTCloseFileBlock(fb);
    RebuildBeforeImport(base);
    return Outcome::kAgain;
  }
  if (IsamErrorNum == IsamErrInUseElsewhere) return Outcome::kBusy;
  const bool missing = IsamErrorNum == IsamErrFileNotFound || (!repaired && DataFileIsStub(base));
  if (repaired || (IsamErrorNum != IsamErrMustRebuild && !missing)) EndOpenFailed(base);
  if (missing && !platform::DosFileExists(base.savedName)) {
    if (!Create(base)) return Outcome::kBusy;
  } else {
    RebuildBeforeImport(base);
  }
  repaired = true;
  return Outcome::kAgain;
}

}  // namespace

// The database is never created anew over files that exist: only a missing
// data file (or one too short to hold a record) leads to the create. A
// single station has the database to itself or not at all: busy, it ends
// at once with exit code 1; on a network the operator is asked.
void OpenImportBase(FileBlock& fb, const ImportBase& base) {
  if (platform::DosFileExists(base.savedName)) RebuildBeforeImport(base);
  bool repaired = false;
  for (;;) {
    Outcome outcome = TryOpen(fb, base, repaired);
    if (outcome == Outcome::kOpen) break;
    if (outcome != Outcome::kBusy) continue;
    const char* failed =
        IsamErrorNum == IsamErrLockBusy ? "BTCreateFileBlock failed." : "BTOpenFileBlock failed.";
    if (!OnNetwork())
      EndAfterFailure(failed, true, kExitFailed, {"The database is in use elsewhere."});
    if (!AskBusyAgain(base)) EndAfterFailure(failed, true, kExitDone);
  }
  RefuseOtherLayout(fb, base);
}

bool AskBusyAgain(const ImportBase& base) {
  platform::WriteLn();
  platform::Write(base.busyQuestion);
  return platform::AskYesNo() != 'N';
}

// No delay and no limit: every further try waits for the operator's Y.
bool LockImportBase(FileBlock fb, const ImportBase& base) {
  for (;;) {
    BTLockFileBlock(fb);
    if (IsamSucceeded) return true;
    if (!AskBusyAgain(base)) return false;
  }
}

void EndAfterDeclinedLock() {
  EndAfterFailure("BTLockFileBlock failed.", true, kExitDone);
}

// A failed close leaves the engine as it is: its exit handling closes what
// is still open.
void CloseImportBase(FileBlock& fb) {
  BTCloseFileBlock(fb);
  if (IsamSucceeded) return;
  ShowEngineFailure("BTCloseFileBlock failed.");
  platform::WriteLn();
  platform::Halt(kExitFailed);
}

RebuildOutcome RebuildOnce(const ImportBase& base) {
  IsamProgressProc = base.progress;
  {
    // A progress line a record a key: a redirected output gets them in blocks.
    platform::CollectedOutput progress;
    BTRegenerateDefault(base.rebuildName, base.recordLength, static_cast<int16_t>(base.keyCount),
                        base.keyDefs, base.keyBuilder);
  }
  if (IsamSucceeded) return RebuildOutcome::kRebuilt;
  return IsamErrorNum == IsamErrLockBusy ? RebuildOutcome::kBusy : RebuildOutcome::kFailed;
}

// The rebuild moves the data file aside as the saved file and deletes that
// file only once the new data file holds every record. A saved file found
// before a rebuild is therefore the only complete copy of the records of an
// interrupted one: it is never deleted here, and the rebuild takes it in
// place of the data file. The engine's rebuild lock decides whether it is
// left over or another station's rebuild in progress: only a saved file
// that nobody holds is taken.
namespace {

// False when the fileblock was busy; any other failure ends the run.
bool TryRebuild(const ImportBase& base) {
  const RebuildOutcome outcome = RebuildOnce(base);
  if (outcome == RebuildOutcome::kRebuilt) return true;
  if (outcome == RebuildOutcome::kBusy) return false;
  platform::WriteLn();
  ShowEngineFailure(base.rebuildFailed);
  BTReleaseIsam();
  platform::Halt(kExitFailed);
}

// The stored records stay in the data file, without their index entries:
// the next run's rebuild indexes them.
[[noreturn]] void EndNotRebuilt(const ImportBase& base) {
  platform::WriteLn();
  ShowEngineFailure(base.rebuildFailed);
  platform::WriteLn("The database is in use elsewhere: the rebuild was not done.");
  BTReleaseIsam();
  platform::Halt(kExitFailed);
}

}  // namespace

void RebuildImportBase(const ImportBase& base) {
  while (!TryRebuild(base)) {
    if (!OnNetwork() || !AskBusyAgain(base)) EndNotRebuilt(base);
  }
}

void RebuildBeforeImport(const ImportBase& base) {
  while (!TryRebuild(base)) {
    if (!OnNetwork()) EndNotRebuilt(base);
    if (!AskBusyAgain(base)) EndAfterDeclinedLock();
  }
}

}  // namespace importer
