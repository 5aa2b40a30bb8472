/*
 * DosLockRegion, DosShareRegion and DosUnlockRegion ask FaultCheck first, make their request
 * through SetLock and pass the result through FaultAfter. DosHoldRegion goes to SetLock directly.
 * SetLock makes one fcntl call that does not wait and turns its errno into a DOS code.
 */
#include "platform/region_lock.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/fault_injection.h"

namespace platform {
namespace {

uint16_t SetLock(DosHandle handle, short type, uint32_t offset, uint32_t length) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  lock.l_pid = 0;  // required by open-file-description locks
  if (fcntl(handle, F_OFD_SETLK, &lock) == 0) return kDosOk;
  // A conflicting lock may be reported by either errno value, so both give the one code for a lock
  // violation.
  if (errno == EAGAIN || errno == EACCES) return kDosLockViolation;
  return DosErrorFromErrno(errno);
}

}  // namespace

uint16_t DosLockRegion(DosHandle handle, uint32_t offset, uint32_t length) {
  if (uint16_t fault = FaultCheck(FileOpKind::kLock, handle)) return fault;
  // To fcntl a length of 0 means everything up to the end of the file, so it must not reach
  // SetLock.
  if (length == 0) return FaultAfter(kDosOk);
  uint16_t code = SetLock(handle, F_WRLCK, offset, length);
  // A read-only handle: a read lock, which excludes every write lock.
  if (code == kDosInvalidHandle && handle >= 0) code = SetLock(handle, F_RDLCK, offset, length);
  return FaultAfter(code);
}

uint16_t DosShareRegion(DosHandle handle, uint32_t offset, uint32_t length) {
  if (uint16_t fault = FaultCheck(FileOpKind::kMark, handle)) return fault;
  if (length == 0) return FaultAfter(kDosOk);
  return FaultAfter(SetLock(handle, F_RDLCK, offset, length));
}

// There is no fallback to a read lock as in DosLockRegion: a shared lock would let other shared
// marks in.
uint16_t DosHoldRegion(DosHandle handle, uint32_t offset, uint32_t length) {
  if (length == 0) return kDosOk;
  return SetLock(handle, F_WRLCK, offset, length);
}

uint16_t DosUnlockRegion(DosHandle handle, uint32_t offset, uint32_t length) {
  if (uint16_t fault = FaultCheck(FileOpKind::kLock, handle)) return fault;
  if (length == 0) return FaultAfter(kDosOk);
  return FaultAfter(SetLock(handle, F_UNLCK, offset, length));
}

}  // namespace platform
