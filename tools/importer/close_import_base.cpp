#include "platform/console.h"
#include "platform/process.h"
#include "tools/importer/engine_failure.h"
#include "tools/importer/import_steps.h"

namespace importer {

// A failed close leaves the engine as it is: its exit handling closes what
// is still open.
void CloseImportBase(FileBlock& fb) {
  BTCloseFileBlock(fb);
  if (IsamSucceeded) return;
  ShowEngineFailure("BTCloseFileBlock failed.");
  platform::WriteLn();
  platform::Halt(kExitFailed);
}

}  // namespace importer
