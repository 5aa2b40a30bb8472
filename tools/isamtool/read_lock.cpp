/*
 * Keeps one station slot of the DIA file locked until the object is destroyed. StartEngine must
 * come first, since it sets netType_, which decides whether Take locks at all. The destructor
 * undoes both in reverse order.
 */
#include "tools/isamtool/read_lock.h"

#include "isam/dos/status.h"
#include "isam/fileblock/fileblock.h"
#include "isam/network/network.h"
#include "platform/clock.h"
#include "tools/importer/import_steps.h"

namespace isamtool {
namespace {

constexpr int32_t kMinimalPool = 0x40000000;  // 8 page buffers, nothing reserved
constexpr uint16_t kNoEmsBuffers = 0;

}  // namespace

ReadLock::~ReadLock() {
  Release();
  if (started_) BTReleaseIsam();
}

bool ReadLock::StartEngine(std::string& error) {
  netType_ = importer::NetworkTypeSetting();
  BTInitIsam(netType_, kMinimalPool, kNoEmsBuffers);
  if (!IsamSucceeded) {
    error = "the engine cannot start with network type " + std::to_string(netType_) +
            " (IsamErrorNum " + std::to_string(IsamErrorNum) + ")";
    return false;
  }
  started_ = true;
  return true;
}

bool ReadLock::Take(const std::string& dia, int keyCount, std::string& error) {
  if (netType_ == 0 || !isam::FileExists(dia)) return true;
  dia_ = isam::MakeFileRec(dia);
  if (!isam::FileOpen(dia_, true, true)) {
    isam::ResetStatus();
    error = dia + ": cannot be opened for reading";
    return false;
  }
  length_ = isam::StationSlotSize(keyCount);
  // Slots follow one another by station number: with slots of 40 bytes, station 3 starts 120 bytes
  // into the table.
  offset_ = static_cast<int32_t>(isam::kDiaTableOffset) + IsamStationNumber * length_;
  // The bound is inclusive: a setting of 3 retries makes 4 attempts.
  for (uint32_t tries = 0; tries <= isam::IsamLockRetries; ++tries) {
    if (isam::LockRegion(dia_, offset_, length_)) return true;
    platform::Delay(isam::IsamLockDelay);
  }
  isam::ResetStatus();
  isam::FileClose(dia_);
  isam::ResetStatus();
  error = "the fileblock is busy: another station holds its lock";
  return false;
}

void ReadLock::Release() {
  // The handle is not open when Take had nothing to lock, and then there is nothing to undo.
  if (!dia_.IsOpen()) return;
  isam::UnlockRegion(dia_, offset_, length_);
  isam::FileClose(dia_);
  isam::ResetStatus();
}

}  // namespace isamtool
