// The rebuild moves the data file aside as the saved file and deletes that
// file only once the new data file holds every record. A saved file found
// before a rebuild is therefore the only complete copy of the records of an
// interrupted one: it is never deleted here, and the rebuild takes it in
// place of the data file. The engine's rebuild lock decides whether it is
// left over or another station's rebuild in progress: only a saved file
// that nobody holds is taken.
#include "isam/isam.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/process.h"
#include "tools/importer/engine_failure.h"
#include "tools/importer/import_steps.h"

namespace importer {
namespace {

// False when the fileblock was busy; any other failure ends the run.
bool TryRebuild(const ImportBase& base) {
  IsamProgressProc = base.progress;
  BTRegenerateDefault(base.rebuildName, base.recordLength, static_cast<int16_t>(base.keyCount),
                      base.keyDefs, base.keyBuilder);
  if (IsamSucceeded) return true;
  if (IsamErrorNum == IsamErrLockBusy) return false;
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

void CompleteInterruptedRebuild(const ImportBase& base) {
  if (platform::DosFileExists(base.savedName)) RebuildBeforeImport(base);
}

}  // namespace importer
