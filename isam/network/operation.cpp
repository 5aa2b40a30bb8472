/*
 * Brackets an operation between entry checks and an exit step that share one kept handle. The
 * constructor starts from a clean status and runs the checks; the destructor then works from the
 * handle, not from ok(), so it also acts after some failed checks.
 */
#include "isam/network/operation.h"

#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/memory/page_pool.h"
#include "isam/network/network.h"

namespace isam {

bool IsOpenFileBlock(FileBlock fb) {
  for (OpenListNode* n = IsamOpenList; n != nullptr; n = n->next) {
    if (n->fileBlock == fb) return fb->magic == kIsamMagic;
  }
  return false;
}

namespace {

// The read lock comes last, so a refused key number never leaves a lock behind.
bool CheckHandle(FileBlock fb, unsigned checks, uint16_t key) {
  if (!IsOpenFileBlock(fb)) return Fail(kErrBadHandleMagic), false;
  bool unlocked = fb->net != nullptr && !fb->net->locked;
  if ((checks & kCheckModify) && unlocked) return Fail(kErrNotLocked), false;
  if ((checks & kCheckKey) && (key == 0 || key > fb->keyCount)) {
    return Fail(kErrBadKeyNumber), false;
  }
  if ((checks & kCheckRead) && unlocked && !fb->net->noLocking) {
    if (!TakeTemporaryReadLock(fb)) {
      if (IsamErrorNum == kErrDos) Fail(kErrReadLockFailed);
      return false;
    }
  }
  return true;
}

}  // namespace

Operation::Operation(FileBlock fb, unsigned checks, uint16_t key) {
  ResetStatus();
  if (!IsamInitialised) {
    Fail(kErrNotInitialised);
    return;
  }
  if (checks & kCheckNoHandle) {
    ok_ = true;
    return;
  }
  if (!CheckHandle(fb, checks, key)) {
    // Only a handle that failed validation is withheld, since the destructor reads through fb_;
    // after other failures it must still adjust the error.
    if (IsamErrorNum != kErrBadHandleMagic) fb_ = fb;
    return;
  }
  fb_ = fb;
  ok_ = true;
}

Operation::~Operation() {
  LeaveEngineMapping();
  if (fb_ == nullptr) return;
  if (IsamErrorNum == kErrDos && (fb_->readOnly || fb_->net != nullptr)) {
    Fail(kErrDosReadOnlyOrShared);
  }
  if (fb_->net != nullptr && fb_->net->temporaryLock) ReleaseTemporaryReadLock(fb_);
}

}  // namespace isam
