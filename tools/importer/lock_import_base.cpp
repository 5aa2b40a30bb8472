#include "platform/console.h"
#include "text/text_ops.h"
#include "tools/importer/engine_failure.h"
#include "tools/importer/import_steps.h"

namespace importer {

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

}  // namespace importer
