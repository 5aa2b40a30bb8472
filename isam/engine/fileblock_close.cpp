// BTCloseFileBlock, BTSyncFileBlock and the close-all step.
#include <memory>
#include <vector>

#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/engine/engine_start.h"
#include "isam/fileblock/data_file.h"
#include "isam/memory/page_pool.h"
#include "isam/network/network.h"
#include "isam/network/operation.h"

namespace isam {
namespace {

bool CommitFile(IsamFileRec& f, bool shared) {
  bool reopened = false;
  return FileCommit(f, shared, reopened);
}

// Writes the whole state of a fileblock that keeps nothing for others. A
// modified one is committed: its records and index before the header that
// clears the in-use marker, so that the disk never holds that header
// without them, and then the header, so that a closed fileblock is on disk.
bool WriteState(FileBlock fb) {
  if (SharedOnNetwork(fb) || fb->journaled || fb->readOnly) return true;
  if (!FlushFileBlock(fb, true)) return false;
  if (!fb->modified) return WriteDataHeader(fb);
  bool indexCommitted = fb->keyCount == 0 || CommitFile(fb->index, false);
  return indexCommitted && CommitFile(fb->data, false) && WriteDataHeader(fb) &&
         CommitFile(fb->data, false);
}

bool CloseFiles(FileBlock fb) {
  bool ok = true;
  if (fb->dia.IsOpen() && KeepsDiaOpen(fb)) ok = FileClose(fb->dia) && ok;
  DropFileBlock(fb);
  if (fb->keyCount > 0 && fb->index.IsOpen()) ok = FileClose(fb->index) && ok;
  return FileClose(fb->data) && ok;
}

// Frees the handle, with its descriptors and network state, which open
// handed to the caller; every path of close ends here.
void Release(FileBlock& fb) {
  std::unique_ptr<IsamFileBlock> owned(fb);
  OpenListRemove(fb);
  owned->magic = 0;
  fb = nullptr;
}

// Puts the changes of a modified fileblock into its files. Without a
// network the index reaches the disk before the header that clears the
// in-use marker (the flush committed the marker before it changed the
// index).
bool WriteChanges(FileBlock fb) {
  if (fb->net != nullptr) return WriteBack(fb);
  if (!FlushFileBlock(fb, false)) return false;
  if (fb->keyCount > 0 && fb->index.uncommitted && !CommitFile(fb->index, false)) return false;
  return WriteDataHeader(fb);
}

// Commits each file written since its last commit. A fileblock shared on a
// network commits all of its files after a change: other stations write
// them too.
bool CommitWritten(FileBlock fb) {
  bool shared = SharedOnNetwork(fb);
  bool all = shared && fb->modified;
  auto commit = [&](IsamFileRec& f) { return !(all || f.uncommitted) || CommitFile(f, shared); };
  if (!commit(fb->data)) return false;
  if (fb->net != nullptr && !commit(fb->dia)) return false;
  return fb->keyCount == 0 || commit(fb->index);
}

// A journaled fileblock writes every change through, and commits it
// unless it is shared on a network; there the sync is what puts the
// changes on disk, each file written since its last commit. Nothing is
// committed inside an operation there, and the sync runs between
// operations, when the journal is cleared: the data and index files go
// first and the DIA file with the cleared journal last, so that the disk
// never holds a cleared journal beside files that lack the changes it
// covered.
bool CommitShared(FileBlock fb) {
  auto commit = [](IsamFileRec& f) { return !f.uncommitted || CommitFile(f, true); };
  return commit(fb->data) && (fb->keyCount == 0 || commit(fb->index)) &&
         (!fb->dia.IsOpen() || commit(fb->dia));
}

}  // namespace

void CloseAll() {
  int16_t first = 0;
  bool failed = false;
  std::vector<FileBlock> open;
  for (OpenListNode* n = IsamOpenList; n != nullptr; n = n->next) open.push_back(n->fileBlock);
  for (FileBlock fb : open) {
    BTCloseFileBlock(fb);
    if (!IsamSucceeded && !failed) {
      failed = true;
      first = IsamErrorNum;
    }
    ResetStatus();
  }
  if (failed) SetError(first);
}

}  // namespace isam

void BTCloseFileBlock(FileBlock& fb) {
  using namespace isam;
  Operation op(fb, kCheckHandle);
  if (!op.ok()) return;
  op.Forget();
  if (!UnlockAtClose(fb)) {
    SetError(kErrCloseUnlock);
    // The handle stays open, its lock held, so that the caller may retry.
    return;
  }
  bool ok = WriteState(fb);
  ok = CloseFiles(fb) && ok;
  Release(fb);
  if (!ok) SetError(kErrCloseFailed);
}

// Also when the fileblock is not marked modified: a rewrite writes the data
// file without marking it, and the sync is what puts the record on disk.
void BTSyncFileBlock(FileBlock fb) {
  using namespace isam;
  Operation op(fb, kCheckHandle);
  if (!op.ok()) return;
  if (fb->net != nullptr && !fb->net->locked) return;
  if (fb->journaled) {
    if (SharedOnNetwork(fb)) CommitShared(fb);
    return;
  }
  bool ok = !fb->modified || WriteChanges(fb);
  if (ok) ok = CommitWritten(fb);
  if (ok) fb->modified = false;
}
