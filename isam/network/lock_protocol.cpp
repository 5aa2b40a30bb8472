// The lock protocol of a shared fileblock: the fileblock lock with its
// exclusive refresh, the temporary read lock of reading operations, the
// write-back that announces changes, and the release at close.
#include "isam/dos/byte_order.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/data_file.h"
#include "isam/journal/journal.h"
#include "isam/memory/page_pool.h"
#include "isam/network/network.h"
#include "isam/network/operation.h"
#include "platform/clock.h"

namespace isam {
namespace {

int32_t OwnSlotOffset(FileBlock fb) {
  return static_cast<int32_t>(kDiaTableOffset) + IsamStationNumber * fb->net->slotSize;
}

bool LockOwnSlot(FileBlock fb) {
  if (LockRegion(fb->dia, OwnSlotOffset(fb), fb->net->slotSize)) return true;
  Fail(kErrDos);
  return false;
}

bool UnlockOwnSlot(FileBlock fb) {
  return UnlockRegion(fb->dia, OwnSlotOffset(fb), fb->net->slotSize);
}

// The table marker and the own slot; valid when the marker is 2000.
bool ReadOwnSlot(FileBlock fb, bool& valid, ChangeSet& slot) {
  uint8_t head[3];
  valid = false;
  if (!FileReadAt(fb->dia, 0, head, sizeof head)) return false;
  if (GetWord(head + kDiaMarkerOffset) != kStationTableMarker) return true;
  slot.assign(fb->net->slotSize, 0);
  if (!FileReadAt(fb->dia, OwnSlotOffset(fb), slot.data(), fb->net->slotSize)) return false;
  valid = true;
  return true;
}

// A journal left in the DIA file by a station that stopped inside an
// operation is replayed; an idle file of one byte holds none.
bool RollBackAnyJournal(FileBlock fb) {
  uint32_t size = 0;
  if (!FileSize(fb->dia, size)) return false;
  return size <= 1 || RollBack(fb);
}

// No valid table: everything is reloaded and the table written anew,
// under the fileblock lock (the temporary form takes it for the while).
bool RenewTable(FileBlock fb, bool temporary) {
  if (temporary) {
    UnlockOwnSlot(fb);
    if (!LockFileBlockRegions(fb)) return false;
  }
  bool ok = RollBackAnyJournal(fb) && ApplyChangeSet(fb, AllBits(fb));
  if (ok && !temporary && fb->journaled) {
    fb->net->announceAll = true;
  } else if (ok) {
    ok = WriteChangeSet(fb, AllBits(fb));
  }
  if (!temporary) return ok;
  if (!UnlockFileBlockRegions(fb)) return false;
  return ok && LockOwnSlot(fb);
}

// Brings the fileblock up to date with what other stations changed. The
// temporary form keeps its own slot locked on success.
bool Refresh(FileBlock fb, bool temporary) {
  IsamNetState& net = *fb->net;
  if (temporary && !LockOwnSlot(fb)) return false;
  bool valid = false;
  ChangeSet slot;
  if (!ReadOwnSlot(fb, valid, slot)) {
    if (IsamErrorNum == kErrDos) {
      if (temporary) UnlockOwnSlot(fb);
      return false;
    }
    ResetStatus();  // a file too short for a table holds none
    valid = false;
  }
  if (!valid) return RenewTable(fb, temporary);
  if (net.reloadAll) {
    slot = AllBits(fb);
    net.reloadAll = false;
  }
  if (ApplyChangeSet(fb, slot)) return true;
  if (temporary) UnlockOwnSlot(fb);
  return false;
}

// What the write-back announces: every part whose header changed since
// the lock, and "something changed".
ChangeSet AnnouncedSet(FileBlock fb) {
  if (fb->net->announceAll) {
    fb->net->announceAll = false;
    return AllBits(fb);
  }
  ChangeSet set(fb->net->slotSize, 0);
  auto mark = [&set](int i) { set[i / 8] |= static_cast<uint8_t>(1 << (i % 8)); };
  mark(fb->keyCount + 1);
  for (int i = 0; i <= fb->keyCount; ++i) {
    if (fb->desc[i].headerDirty || fb->desc[i].headerWritten) mark(i);
  }
  return set;
}

// The data header's part of a write-back: the whole header when it
// changed since the lock, else only the in-use marker.
bool WriteBackDataHeader(FileBlock fb) {
  IsamFileDesc& d = fb->desc[0];
  if (!d.headerDirty && !d.headerWritten) return WriteInUseMarker(fb, kNotInUse);
  return WriteDataHeader(fb);
}

}  // namespace

bool LockStationArea(const IsamFileRec& dia, int32_t tableLength) {
  for (uint32_t tries = 0; tries <= IsamLockRetries; ++tries) {
    if (LockRegion(dia, kDiaTableOffset, tableLength)) return true;
    platform::Delay(IsamLockDelay);
  }
  return false;
}

bool UnlockStationArea(const IsamFileRec& dia, int32_t tableLength) {
  return UnlockRegion(dia, kDiaTableOffset, tableLength);
}

// The open byte and the station area, tried together 1 + IsamLockRetries
// times: a station holding the fileblock lock keeps both, a reader only
// its slot inside the station area.
bool LockFileBlockRegions(FileBlock fb) {
  bool byte = false;
  for (uint32_t tries = 0; tries <= IsamLockRetries; ++tries) {
    if (!byte) byte = LockRegion(fb->dia, kDiaLockByte, 1);
    if (byte && LockRegion(fb->dia, kDiaTableOffset, fb->net->tableLength)) return true;
    platform::Delay(IsamLockDelay);
  }
  if (byte) UnlockRegion(fb->dia, kDiaLockByte, 1);
  return Fail(kErrLockBusy), false;
}

bool UnlockFileBlockRegions(FileBlock fb) {
  bool area = UnlockStationArea(fb->dia, fb->net->tableLength);
  bool byte = UnlockRegion(fb->dia, kDiaLockByte, 1);
  if (area && byte) return true;
  Fail(kErrUnlockFailed);
  return false;
}

bool TakeTemporaryReadLock(FileBlock fb) {
  if (!Refresh(fb, true)) return false;
  fb->net->temporaryLock = true;
  return true;
}

void ReleaseTemporaryReadLock(FileBlock fb) {
  fb->net->temporaryLock = false;
  if (!UnlockOwnSlot(fb)) Fail(kErrReadUnlockFailed);
}

bool WriteBack(FileBlock fb) {
  if (fb->journaled) {
    fb->net->announceAll = false;
    fb->desc[0].headerDirty = false;
    return WriteChangeSet(fb, AllBits(fb));
  }
  if (!fb->modified) return true;
  ChangeSet set = AnnouncedSet(fb);
  return FlushFileBlock(fb, false) && WriteBackDataHeader(fb) && WriteChangeSet(fb, set);
}

bool UnlockAtClose(FileBlock fb) {
  IsamNetState* net = fb->net;
  if (net == nullptr || net->noLocking || !net->locked) return true;
  if (!fb->readOnly && !WriteBack(fb)) return false;
  if (!UnlockFileBlockRegions(fb)) return false;
  net->locked = false;
  if (IsamNetType != 0) fb->modified = false;
  return true;
}

}  // namespace isam

void BTLockFileBlock(FileBlock fb) {
  using namespace isam;
  Operation op(fb, kCheckHandle);
  if (!op.ok()) return;
  IsamNetState* net = fb->net;
  if (net == nullptr || net->noLocking || net->locked) return;
  if (!LockFileBlockRegions(fb)) return;
  if (!Refresh(fb, false) || (fb->journaled && !ResetJournal(fb))) {
    int16_t error = IsamErrorNum;
    UnlockFileBlockRegions(fb);
    Fail(error);
    return;
  }
  net->locked = true;
  for (int k = 0; k <= fb->keyCount; ++k) fb->desc[k].headerWritten = false;
}
