/*
 * Guards a shared fileblock's changes with a lock and writes them back before letting it go.
 * BTLockFileBlock takes two regions of the DIA file and sets net->locked; UnlockAtClose runs
 * WriteBack while that flag still stands, then gives the regions up. The region calls here touch
 * no file, so the lock lives only in the flags of fb->net.
 */
#include "isam/network.h"

#include <vector>

#include "isam/data_file.h"
#include "isam/error_numbers.h"
#include "isam/index_page.h"
#include "isam/operation.h"
#include "isam/page_pool.h"
#include "isam/status.h"

namespace isam {
namespace {

constexpr uint8_t kSingleStation = 0;

bool LockFileBlockRegions(FileBlock fb) {
  // Both regions or neither: when the second is refused, the first is given back.
  if (!LockRegion(fb->dia, kDiaLockByte, 1)) return false;
  if (!LockRegion(fb->dia, kDiaTableOffset, fb->net->tableLength)) {
    UnlockRegion(fb->dia, kDiaLockByte, 1);
    return false;
  }
  return true;
}

// The data header's part of a write-back: the whole header when it
// changed since the lock, else only the in-use marker.
bool WriteBackDataHeader(FileBlock fb) {
  IsamFileDesc& d = fb->desc[0];
  if (!d.headerDirty && !d.headerWritten) return WriteInUseMarker(fb, kNotInUse);
  return WriteDataHeader(fb);
}

}  // namespace

bool SelectNetworkDriver(uint8_t type) {
  if (type != kSingleStation) {
    Fail(kErrBadNetType);
    return false;
  }
  IsamMaxStations = 0;
  return true;
}

bool ShutDownNetworkDriver() {
  return true;
}

bool LockRegion(const IsamFileRec&, int32_t, int32_t) {
  return true;
}
bool UnlockRegion(const IsamFileRec&, int32_t, int32_t) {
  return true;
}

uint16_t StationSlotSize(int keyCount) {
  // Room for bits 0 to keyCount + 1: 6 keys need bits 0 to 7, one byte; 7 keys need bit 8 too,
  // hence two.
  return static_cast<uint16_t>((keyCount + 1) / 8 + 1);
}

int32_t StationTableLength(int keyCount) {
  return StationSlotSize(keyCount) * (IsamMaxStations + 1);
}

bool WriteFreshStationTable(FileBlock fb) {
  uint16_t slot = fb->net->slotSize;
  std::vector<uint8_t> all(slot, 0);
  for (int i = 0; i <= fb->keyCount + 1; ++i) all[i / 8] |= static_cast<uint8_t>(1 << (i % 8));
  // The two extra bytes hold the marker, written at offset 1, which puts slot 0 at
  // kDiaTableOffset, 3.
  std::vector<uint8_t> table(2 + static_cast<size_t>(fb->net->tableLength), 0);
  PutWord(table.data(), kStationTableMarker);
  for (uint16_t s = 1; s <= IsamMaxStations; ++s) {
    if (s == IsamStationNumber) continue;  // our own slot stays clear
    for (uint16_t i = 0; i < slot; ++i) table[2 + static_cast<size_t>(s) * slot + i] = all[i];
  }
  return FileWriteAt(fb->dia, kDiaMarkerOffset, table.data(), static_cast<uint32_t>(table.size()));
}

bool TakeTemporaryReadLock(FileBlock fb) {
  fb->net->temporaryLock = true;
  return true;
}

void ReleaseTemporaryReadLock(FileBlock fb) {
  fb->net->temporaryLock = false;
}

bool WriteBack(FileBlock fb) {
  if (!fb->modified) return true;
  // Pages and key headers go first and the table last, so a failed write announces nothing.
  if (!FlushFileBlock(fb, false) || !WriteBackDataHeader(fb)) return false;
  return WriteFreshStationTable(fb);
}

bool UnlockAtClose(FileBlock fb) {
  IsamNetState* net = fb->net;
  if (net == nullptr || net->noLocking || !net->locked) return true;
  // A failed write-back returns with the lock still held and modified still set.
  if (!fb->readOnly && !WriteBack(fb)) return false;
  bool ok = UnlockRegion(fb->dia, kDiaTableOffset, net->tableLength) &&
            UnlockRegion(fb->dia, kDiaLockByte, 1);
  if (!ok) {
    Fail(kErrUnlockFailed);
    return false;
  }
  net->locked = false;
  if (IsamNetType != 0) fb->modified = false;
  return true;
}

}  // namespace isam

void BTLockFileBlock(FileBlock fb) {
  isam::Operation op(fb, isam::kCheckHandle);
  if (!op.ok()) return;
  isam::IsamNetState* net = fb->net;
  if (net == nullptr || net->noLocking || net->locked) return;
  if (!isam::LockFileBlockRegions(fb)) {
    isam::Fail(isam::kErrLockBusy);
    return;
  }
  net->locked = true;
  // Cleared so that headerWritten counts only header writes made under this lock, which
  // WriteBackDataHeader relies on.
  for (int k = 0; k <= fb->keyCount; ++k) fb->desc[k].headerWritten = false;
}
