#include "isam/isam.h"
#include "tools/importer/engine_failure.h"
#include "tools/importer/import_steps.h"

namespace importer {
namespace {

void Open(FileBlock& fb, const ImportBase& base, bool network) {
  BTOpenFileBlock(fb, base.openName, false, false, network, network);
}

void Create(const ImportBase& base) {
  BTCreateFileBlock(base.openName, base.recordLength, base.keyCount, base.keyDefs);
  if (!IsamSucceeded) EndAfterFailure("BTCreateFileBlock failed.", true, kExitFailed);
}

}  // namespace

// The database is never created anew over files that exist: only a missing
// data file leads to the create.
void OpenImportBase(FileBlock& fb, const ImportBase& base, bool network) {
  Open(fb, base, network);
  if (!IsamSucceeded && IsamErrorNum == IsamErrMustRebuild) {
    RebuildImportBase(base);
    Open(fb, base, network);
  } else if (!IsamSucceeded && IsamErrorNum == IsamErrFileNotFound) {
    Create(base);
    Open(fb, base, network);
  }
  if (!IsamSucceeded) EndAfterFailure("BTOpenFileBlock failed.", true, kExitFailed);
}

}  // namespace importer
