// Network drivers and the lock protocol of shared fileblocks.
//
// Only network type 0 (single station) has a driver so far: its region
// locks succeed at once without any platform call, and it has no station
// slots. The station-table refresh of other stations' changes comes with
// the drivers of the other types; the steps below are the places where it
// joins.
#pragma once

#include <cstdint>

#include "isam/fileblock.h"

namespace isam {

// DIA file layout of a shared fileblock.
constexpr uint32_t kDiaLockByte = 0;
constexpr uint32_t kDiaMarkerOffset = 1;
constexpr uint32_t kDiaTableOffset = 3;
constexpr uint16_t kStationTableMarker = 2000;

// Selects and starts the driver of `type` (10310 when unknown or absent).
bool SelectNetworkDriver(uint8_t type);
// Shuts the driver down (10315 on failure).
bool ShutDownNetworkDriver();

bool LockRegion(const IsamFileRec& f, int32_t offset, int32_t length);
bool UnlockRegion(const IsamFileRec& f, int32_t offset, int32_t length);

// The station-slot size and table length for a fileblock's key count.
uint16_t StationSlotSize(int keyCount);
int32_t StationTableLength(int keyCount);
// Writes the marker and an all-bits change set for every station but
// this one: the table of a fresh DIA file.
bool WriteFreshStationTable(FileBlock fb);

// The temporary read lock of a reading operation, and its release.
bool TakeTemporaryReadLock(FileBlock fb);
void ReleaseTemporaryReadLock(FileBlock fb);
// Writes the fileblock's changes back and announces them (locked only).
bool WriteBack(FileBlock fb);
// Releases the fileblock lock at close, writing back first (10322).
bool UnlockAtClose(FileBlock fb);

}  // namespace isam
