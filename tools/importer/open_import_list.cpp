/*
 * Opens the text list, or shows the caller's line and ends the run with exit code 1.
 */
#include "platform/console.h"
#include "platform/process.h"
#include "tools/importer/import_steps.h"

namespace importer {

void OpenImportList(platform::TextFile& list, const char* name, const char* notFoundLine) {
  if (list.OpenRead(name) == 0) return;
  platform::WriteLn();
  platform::WriteLn(notFoundLine);
  platform::Halt(kExitFailed);
}

}  // namespace importer
