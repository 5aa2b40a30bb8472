#include "isam/isam.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/process.h"
#include "text/text_ops.h"
#include "tools/importer/engine_failure.h"
#include "tools/importer/import_steps.h"

namespace importer {
namespace {

void Open(FileBlock& fb, const ImportBase& base, bool network) {
  BTOpenFileBlock(fb, base.openName, false, false, network, network);
}

// False when another station holds the fileblock; any other failure ends
// the run.
bool Create(const ImportBase& base) {
  BTCreateFileBlock(base.openName, base.recordLength, base.keyCount, base.keyDefs);
  if (IsamSucceeded) return true;
  if (IsamErrorNum == IsamErrLockBusy) return false;
  EndAfterFailure("BTCreateFileBlock failed.", true, kExitFailed);
}

[[noreturn]] void EndOpenFailed(const ImportBase& base) {
  platform::WriteLn();
  ShowEngineFailure("BTOpenFileBlock failed.");
  if (IsamErrorNum == IsamErrRollbackFailed) {
    platform::WriteLn(std::string(base.diaName) + " holds a journal that cannot be replayed.");
    platform::WriteLn("A replay needs the data and index files it was written for, both writable.");
  }
  platform::WriteLn();
  BTReleaseIsam();
  platform::Halt(kExitFailed);
}

// A fileblock of another record length or key count would have its records
// written at the wrong places: it is left as it is.
void RefuseOtherLayout(FileBlock fb, const ImportBase& base) {
  int32_t length = 0;
  uint16_t keys = 0;
  BTFileBlockLayout(fb, length, keys);
  if (length == base.recordLength && keys == base.keyCount) return;
  IsamErrorNum = IsamErrMustRebuild;
  platform::WriteLn();
  ShowEngineFailure("BTOpenFileBlock failed.");
  platform::WriteLn("Expected record length " + NumToText(base.recordLength, 0) + " and " +
                    NumToText(base.keyCount, 0) + " keys, found " + NumToText(length, 0) + " and " +
                    NumToText(keys, 0) + ".");
  platform::WriteLn();
  BTReleaseIsam();
  platform::Halt(kExitFailed);
}

enum class Outcome { kOpen, kAgain, kBusy };

// One try at an open fileblock. A fileblock that must be rebuilt is rebuilt
// once; a missing one is created once, unless a saved file shows that it is
// only moved aside by a rebuild.
Outcome TryOpen(FileBlock& fb, const ImportBase& base, bool network, bool& repaired) {
  Open(fb, base, network);
  if (IsamSucceeded && !platform::DosFileExists(base.savedName)) return Outcome::kOpen;
  if (IsamSucceeded) {  // a rebuild left its saved file beside the data file
    BTCloseFileBlock(fb);
    RebuildBeforeImport(base);
    return Outcome::kAgain;
  }
  if (IsamErrorNum == IsamErrInUseElsewhere) return Outcome::kBusy;
  if (repaired || (IsamErrorNum != IsamErrMustRebuild && IsamErrorNum != IsamErrFileNotFound))
    EndOpenFailed(base);
  if (IsamErrorNum == IsamErrFileNotFound && !platform::DosFileExists(base.savedName)) {
    if (!Create(base)) return Outcome::kBusy;
  } else {
    RebuildBeforeImport(base);
  }
  repaired = true;
  return Outcome::kAgain;
}

}  // namespace

// The database is never created anew over files that exist: only a missing
// data file leads to the create.
void OpenImportBase(FileBlock& fb, const ImportBase& base, bool network) {
  bool repaired = false;
  for (;;) {
    Outcome outcome = TryOpen(fb, base, network, repaired);
    if (outcome == Outcome::kOpen) break;
    if (outcome == Outcome::kBusy && !AskBusyAgain(base))
      EndAfterFailure(
          IsamErrorNum == IsamErrLockBusy ? "BTCreateFileBlock failed." : "BTOpenFileBlock failed.",
          true, kExitDone);
  }
  RefuseOtherLayout(fb, base);
}

}  // namespace importer
