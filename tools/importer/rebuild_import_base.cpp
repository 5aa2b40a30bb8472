// The rebuild moves the data file aside as the saved file and deletes that
// file only once the new data file holds every record. A saved file found
// before a rebuild is therefore the only complete copy of the records of an
// interrupted one: it is never deleted here, and the rebuild takes it in
// place of the data file.
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/process.h"
#include "tools/importer/engine_failure.h"
#include "tools/importer/import_steps.h"

namespace importer {
void RebuildImportBase(const ImportBase& base) {
  IsamProgressProc = base.progress;
  BTRegenerateDefault(base.rebuildName, base.recordLength, static_cast<int16_t>(base.keyCount),
                      base.keyDefs, base.keyBuilder);
  if (IsamSucceeded) return;
  platform::WriteLn();
  ShowEngineFailure(base.rebuildFailed);
  BTReleaseIsam();
  platform::Halt(kExitFailed);
}

void CompleteInterruptedRebuild(const ImportBase& base) {
  if (platform::DosFileExists(base.savedName)) RebuildImportBase(base);
}

}  // namespace importer
