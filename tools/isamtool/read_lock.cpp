/*
 * Holds a fileblock against writers while it is read. StartEngine comes first: until it sets
 * netType_, Take sees 0 and locks nothing. Take marks the data file open, works out where the own
 * station's slot lies in the DIA file, and lets TakeSlot repeat TrySlot until one try succeeds.
 * Release undoes both parts, and the destructor runs it before it gives up the engine.
 */
#include "tools/isamtool/read_lock.h"

#include "isam/files/isam_files.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "tools/importer/import_steps.h"

namespace isamtool {
namespace {

constexpr int32_t kMinimalPool = IsamMinimalPool;  // 8 page buffers, nothing reserved
constexpr uint16_t kNoEmsBuffers = 0;
constexpr bool kDenyNone = true;
constexpr bool kReadOnly = true;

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

bool ReadLock::Take(const std::string& data, const std::string& dia, int keyCount,
                    std::string& error) {
  if (netType_ == 0) return true;
  Release();  // the fileblock read before this one
  data_ = isam_files::MakeFileRec(data);
  if (!isam_files::FileOpen(data_, kDenyNone, kReadOnly)) {
    isam_files::ResetStatus();
    error = data + ": cannot be opened for reading";
    return false;
  }
  if (isam_files::MarkDataFileOpen(data_, false) != isam_files::Mark::kHeld) {  // 1
    isam_files::ResetStatus();
    Release();
    error = "the fileblock is busy: a rebuild, a create or a single station holds it";
    return false;
  }
  dia_ = isam_files::MakeFileRec(dia);
  length_ = isam_files::StationSlotSize(keyCount);
  // The slots lie side by side, one per station number: station 3 begins 3 * length_ bytes past
  // kDiaTableOffset.
  offset_ = static_cast<int32_t>(isam_files::kDiaTableOffset) + IsamStationNumber * length_;
  if (TakeSlot(error)) return true;  // 2
  Release();
  return false;
}

bool ReadLock::TakeSlot(std::string& error) {
  // The bound is inclusive, so there is one try more than IsamLockRetries: a setting of 0 still
  // tries once. The idle file is asked for again in each round, because the DIA file may have been
  // deleted since the last one.
  for (uint32_t tries = 0; tries <= isam_files::IsamLockRetries; ++tries) {
    bool made = false;  // left in place when made: stations may hold it
    if (uint16_t code = isam_files::MakeIdleDia(dia_.name, made); code != platform::kDosOk) {
      error = dia_.name + ": cannot be made for the read lock (DOS error " + std::to_string(code) +
              "); without HALB_NETTYPE the files are read unlocked";
      return false;
    }
    if (TrySlot()) return true;
    platform::Delay(isam_files::IsamLockDelay);
  }
  error = "the fileblock is busy: another station holds its lock";
  return false;
}

// One try: the slot of the DIA file that bears the name now.
bool ReadLock::TrySlot() {
  bool held = isam_files::FileOpen(dia_, kDenyNone, kReadOnly) &&
              isam_files::LockRegion(dia_, offset_, length_);
  // The handle stays with the file it opened even when the name has passed to another, so a
  // mismatch gives up the lock and closes the file, and the next round opens the name afresh.
  if (held && platform::DosIsFileNamed(dia_.handle, dia_.name)) return true;
  if (held) isam_files::UnlockRegion(dia_, offset_, length_);
  isam_files::FileCloseQuietly(dia_);
  isam_files::ResetStatus();
  return false;
}

void ReadLock::Release() {
  // TrySlot closes the DIA file whenever it fails, so an open one here means that the slot is
  // locked.
  if (dia_.IsOpen()) isam_files::UnlockRegion(dia_, offset_, length_);
  isam_files::FileCloseQuietly(dia_);
  isam_files::FileCloseQuietly(data_);  // its mark goes with it
  isam_files::ResetStatus();
}

}  // namespace isamtool
