// Network drivers and the lock protocol of shared fileblocks.
//
// Stations coordinate through byte-range locks on the fileblock's DIA file
// and a station table in it; each station's slot collects what the other
// stations changed since it last refreshed. Lock order: the open byte
// before the station area; the own slot is taken alone. A station holding
// the fileblock lock (open byte + station area) is the only writer; the
// own slot lies inside the station area, so a writer and the temporary
// read lock of any other station exclude each other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isam/fileblock/fileblock.h"

namespace isam {

// DIA file layout of a shared fileblock.
constexpr uint32_t kDiaLockByte = 0;
constexpr uint32_t kDiaMarkerOffset = 1;
constexpr uint32_t kDiaTableOffset = 3;
constexpr uint16_t kStationTableMarker = 2000;
constexpr uint16_t kNetworkStations = 50;

// Tries after the first of the station-area lock, and the wait after each
// failed try in milliseconds. Built-in settings; tests may lower them.
constexpr uint16_t kLockRetries = 75;
constexpr uint16_t kLockDelayMs = 30;
extern uint16_t IsamLockRetries;
extern uint16_t IsamLockDelay;

// Selects and starts the driver of `type` (10310 when unknown or absent):
// sets IsamStationNumber and IsamMaxStations.
bool SelectNetworkDriver(uint8_t type);
// Shuts the driver down (false on failure; the caller reports 10315).
bool ShutDownNetworkDriver();
// The station of network type 6 for a machine name: its trailing digits
// (after trailing blanks) plus one; 0 when that is not 2..50.
uint16_t StationFromMachineName(const std::string& name);

// A region lock of the driver on the DIA file; a failure leaves the DOS
// code in IsamDosCode and sets no error number.
bool LockRegion(const IsamFileRec& f, int32_t offset, int32_t length);
bool UnlockRegion(const IsamFileRec& f, int32_t offset, int32_t length);

// The station-slot size and table length for a fileblock's key count.
uint16_t StationSlotSize(int keyCount);
int32_t StationTableLength(int keyCount);

// A change set: bit 0 the data header, bit k key k, bit keyCount + 1
// "something changed"; bit i in byte i / 8, lowest bit first.
using ChangeSet = std::vector<uint8_t>;
ChangeSet AllBits(const IsamFileBlock* fb);
// ORs the set into every other station's slot and clears this station's;
// the first chunk carries the table marker (needs the fileblock lock).
bool WriteChangeSet(FileBlock fb, const ChangeSet& set);
// Drops the buffers of the parts the set names and reads their headers
// again; a failed read sets reload all.
bool ApplyChangeSet(FileBlock fb, const ChangeSet& set);

// Lock primitives on the fileblock's DIA file.
bool LockStationArea(const IsamFileRec& dia, int32_t tableLength);  // with retries
bool UnlockStationArea(const IsamFileRec& dia, int32_t tableLength);
bool LockFileBlockRegions(FileBlock fb);    // 10330
bool UnlockFileBlockRegions(FileBlock fb);  // 10340

// The temporary read lock of a reading operation, and its release (10341).
bool TakeTemporaryReadLock(FileBlock fb);
void ReleaseTemporaryReadLock(FileBlock fb);
// Writes the fileblock's changes back and announces them (locked only).
bool WriteBack(FileBlock fb);
// Releases the fileblock lock at close, writing back first.
bool UnlockAtClose(FileBlock fb);

}  // namespace isam
