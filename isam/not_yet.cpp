// Operations of later releases: the B-tree keys and the rebuild. Each
// runs the entry step and then fails with kErrNotImplemented.
#include "isam/error_numbers.h"
#include "isam/operation.h"
#include "isam/status.h"

using namespace isam;

namespace {

// A failed entry check keeps its own error, as Fail runs only when ok() holds. The destructor runs
// after it, so a read lock taken on entry is released on return.
void NotYet(FileBlock fb, unsigned checks, uint16_t key) {
  Operation op(fb, checks, key);
  if (op.ok()) Fail(kErrNotImplemented);
}

}  // namespace

void BTResetKeyPath(FileBlock fb, uint16_t keyNumber) {
  NotYet(fb, kCheckKey | kCheckRead, keyNumber);
}

// The record number is zeroed before the checks, so the caller gets 0 even for a bad handle.
void BTLocateKey(FileBlock fb, uint16_t keyNumber, int32_t& recordNumber, const std::string&) {
  recordNumber = 0;
  NotYet(fb, kCheckKey | kCheckRead, keyNumber);
}

void BTInsertKey(FileBlock fb, uint16_t keyNumber, int32_t, const std::string&) {
  NotYet(fb, kCheckKey | kCheckModify, keyNumber);
}

void BTEraseKey(FileBlock fb, uint16_t keyNumber, int32_t, const std::string&) {
  NotYet(fb, kCheckKey | kCheckModify, keyNumber);
}

void BTRegenerateFileBlock(const std::string&, int32_t, int16_t, const IsamKeyDef[100], int32_t,
                           IsamKeyBuilder, IsamRecordFilter) {
  // The null handle is never read: kCheckNoHandle returns before the handle check, and the exit
  // step skips a null fb_.
  NotYet(nullptr, kCheckNoHandle, 0);
}

void BTRegenerateDefault(const std::string&, int32_t, int16_t, const IsamKeyDef[100],
                         IsamKeyBuilder) {
  NotYet(nullptr, kCheckNoHandle, 0);
}
