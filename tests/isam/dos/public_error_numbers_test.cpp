// The public error numbers of isam/isam.h are the engine's own: a number
// changed on one side only would let a caller test for a failure that
// never comes.
#include <gtest/gtest.h>

#include "isam/dos/error_numbers.h"
#include "isam/isam.h"

namespace {

using namespace isam;

// Each pair is compared while this file compiles, so a number that differs between the two headers
// stops the build at the line that names it, and no test has to run. An assertion covers only its
// own pair: an error added to both headers needs its own line here before its numbers are
// compared. The order of the lines doesn't matter, since none depends on another.
static_assert(IsamErrIoBase == kErrIoBase);
static_assert(IsamErrPathNotFound == kErrPathNotFound);
static_assert(IsamErrTooManyFiles == kErrTooManyFiles);
static_assert(IsamErrFileNotFound == kErrFileNotFound);
static_assert(IsamErrBadHandle == kErrBadHandle);
static_assert(IsamErrBadAccessCode == kErrBadAccessCode);
static_assert(IsamErrTooFewBuffers == kErrTooFewBuffers);
static_assert(IsamErrInsertRolledBack == kErrInsertRolledBack);
static_assert(IsamErrEraseRolledBack == kErrEraseRolledBack);
static_assert(IsamErrInsertKeyRolledBack == kErrInsertKeyRolledBack);
static_assert(IsamErrEraseKeyRolledBack == kErrEraseKeyRolledBack);
static_assert(IsamErrMustRebuild == kErrMustRebuild);
static_assert(IsamErrRecordTooShort == kErrRecordTooShort);
static_assert(IsamErrNoDescriptorMemory == kErrNoDescriptorMemory);
static_assert(IsamErrTooManyKeys == kErrTooManyKeys);
static_assert(IsamErrBadKeyLength == kErrBadKeyLength);
static_assert(IsamErrHeaderTooManyKeys == kErrHeaderTooManyKeys);
static_assert(IsamErrShortRead == kErrShortRead);
static_assert(IsamErrShortWrite == kErrShortWrite);
static_assert(IsamErrNotOpen == kErrNotOpen);
static_assert(IsamErrNoCreateMemory == kErrNoCreateMemory);
static_assert(IsamErrNoOpenMemory == kErrNoOpenMemory);
static_assert(IsamErrDriveNotReady == kErrDriveNotReady);
static_assert(IsamErrPageSizeKeyLength == kErrPageSizeKeyLength);
static_assert(IsamErrPageSizeUneven == kErrPageSizeUneven);
static_assert(IsamErrKeyTooLong == kErrKeyTooLong);
static_assert(IsamErrRewriteRecordZero == kErrRewriteRecordZero);
static_assert(IsamErrEraseRecordZero == kErrEraseRecordZero);
static_assert(IsamErrDos == kErrDos);
static_assert(IsamErrSharedCommit == kErrSharedCommit);
static_assert(IsamErrCloseFailed == kErrCloseFailed);
static_assert(IsamErrBadKeyNumber == kErrBadKeyNumber);
static_assert(IsamErrRollbackFailed == kErrRollbackFailed);
static_assert(IsamErrKeyNotFound == kErrKeyNotFound);
static_assert(IsamErrEraseKeyNotFound == kErrEraseKeyNotFound);
static_assert(IsamErrDuplicateKey == kErrDuplicateKey);
static_assert(IsamErrNoMoreKeys == kErrNoMoreKeys);
static_assert(IsamErrPathLost == kErrPathLost);
static_assert(IsamErrBadNetType == kErrBadNetType);
static_assert(IsamErrNetShutDown == kErrNetShutDown);
static_assert(IsamErrCloseUnlock == kErrCloseUnlock);
static_assert(IsamErrLockBusy == kErrLockBusy);
static_assert(IsamErrUnlockFailed == kErrUnlockFailed);
static_assert(IsamErrReadUnlockFailed == kErrReadUnlockFailed);
static_assert(IsamErrOpenUnlockFailed == kErrOpenUnlockFailed);
static_assert(IsamErrInUseElsewhere == kErrInUseElsewhere);
static_assert(IsamErrNoNetMemory == kErrNoNetMemory);
static_assert(IsamErrDosReadOnlyOrShared == kErrDosReadOnlyOrShared);
static_assert(IsamErrNotLocked == kErrNotLocked);
static_assert(IsamErrReadLockFailed == kErrReadLockFailed);
static_assert(IsamErrRebuildRename == kErrRebuildRename);
static_assert(IsamErrRebuildMemory == kErrRebuildMemory);
static_assert(IsamErrRebuildRecordLength == kErrRebuildRecordLength);
static_assert(IsamErrCopyMemory == kErrCopyMemory);
static_assert(IsamErrReadOnlyRollback == kErrReadOnlyRollback);
static_assert(IsamErrReadOnlyDia == kErrReadOnlyDia);
static_assert(IsamErrBadHandleMagic == kErrBadHandleMagic);
static_assert(IsamErrInitTwice == kErrInitTwice);
static_assert(IsamErrNotInitialised == kErrNotInitialised);
static_assert(IsamErrProgressStopped == kErrProgressStopped);
static_assert(IsamErrNotImplemented == kErrNotImplemented);

// Every key error lies in the range a search maps to "key not found"; no
// other error does.
constexpr bool InKeyErrorRange(int e) {
  // Both ends count as inside, so the errors numbered exactly IsamErrKeyErrorsFirst and
  // IsamErrKeyErrorsLast are key errors too. The function has to stay constexpr, because the
  // assertions below call it at compile time.
  return e >= IsamErrKeyErrorsFirst && e <= IsamErrKeyErrorsLast;
}
// The engine's own constants are tested against the public bounds, so moving a key error in one
// header or a bound in the other breaks the build here. A new key error belongs in this list, and
// the bounds have to be widened if its number falls outside them.
static_assert(InKeyErrorRange(kErrKeyNotFound) && InKeyErrorRange(kErrEraseKeyNotFound) &&
              InKeyErrorRange(kErrDuplicateKey) && InKeyErrorRange(kErrNoMoreKeys) &&
              InKeyErrorRange(kErrPathLost));
// Errors of other kinds have to stay out of the range, or a search would report a real failure,
// such as a rollback that failed or a fileblock that must be rebuilt, as a key that is merely
// absent. Each term is negated on its own, so a single one inside the range is enough to stop the
// build.
static_assert(!InKeyErrorRange(kErrRollbackFailed) && !InKeyErrorRange(kErrBadNetType) &&
              !InKeyErrorRange(kErrMustRebuild));

}  // namespace
