// Byte-range locks on open files, the stand-in for DOS function 5Ch.
//
// Linux open-file-description locks (F_OFD_SETLK): exclusive, never
// waiting, and owned by the handle that took them like DOS locks, so two
// handles of one process exclude each other and closing one handle drops
// only its own locks. A handle opened for reading only cannot hold a write
// lock; its locks are shared read locks, which still exclude every
// exclusive lock of another handle. Unlocking bytes that the handle does
// not hold succeeds (DOS would report 33); the engine never does it.
#pragma once

#include <cstdint>

#include "platform/dos_file.h"

namespace platform {

// Locks `length` bytes from `offset`; 33 (lock violation) when another
// handle holds any of them. A length of 0 locks nothing and succeeds.
uint16_t DosLockRegion(DosHandle handle, uint32_t offset, uint32_t length);
uint16_t DosUnlockRegion(DosHandle handle, uint32_t offset, uint32_t length);

// A shared lock on `length` bytes from `offset`: any number of handles may
// hold one together, and each of them keeps every exclusive lock of another
// handle out (33 while another handle holds the bytes exclusively). The
// engine marks an open data file this way; the mark is no DOS call, so the
// fault seam counts it only among the regions ("r"), not among the locks.
// It goes with the handle when it is closed.
uint16_t DosShareRegion(DosHandle handle, uint32_t offset, uint32_t length);
// The exclusive form of that mark: no other handle may hold any of the
// bytes, shared or not (33 otherwise). A station that has a fileblock open
// alone marks its data file this way. Not counted either.
uint16_t DosHoldRegion(DosHandle handle, uint32_t offset, uint32_t length);

}  // namespace platform
