// The public error numbers of isam/isam.h are the engine's own: a number
// changed on one side only would let a caller test for a failure that
// never comes.
#include <gtest/gtest.h>

#include "isam/dos/error_numbers.h"
#include "isam/isam.h"

namespace {

using namespace isam;

static_assert(IsamErrFileNotFound == kErrFileNotFound);
static_assert(IsamErrMustRebuild == kErrMustRebuild);
static_assert(IsamErrShortWrite == kErrShortWrite);
static_assert(IsamErrKeyTooLong == kErrKeyTooLong);
static_assert(IsamErrRollbackFailed == kErrRollbackFailed);
static_assert(IsamErrKeyNotFound == kErrKeyNotFound);
static_assert(IsamErrDuplicateKey == kErrDuplicateKey);
static_assert(IsamErrBadNetType == kErrBadNetType);
static_assert(IsamErrLockBusy == kErrLockBusy);
static_assert(IsamErrInUseElsewhere == kErrInUseElsewhere);

// Every key error lies in the range a search maps to "key not found"; no
// other error does.
constexpr bool InKeyErrorRange(int e) {
  return e >= IsamErrKeyErrorsFirst && e <= IsamErrKeyErrorsLast;
}
static_assert(InKeyErrorRange(kErrKeyNotFound) && InKeyErrorRange(kErrEraseKeyNotFound) &&
              InKeyErrorRange(kErrDuplicateKey) && InKeyErrorRange(kErrNoMoreKeys) &&
              InKeyErrorRange(kErrPathLost));
static_assert(!InKeyErrorRange(kErrRollbackFailed) && !InKeyErrorRange(kErrBadNetType) &&
              !InKeyErrorRange(kErrMustRebuild));

}  // namespace
