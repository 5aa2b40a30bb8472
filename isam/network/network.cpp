// The network drivers, one table entry a type, and their region locks.
#include "isam/network/network.h"

#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "platform/machine_name.h"
#include "platform/region_lock.h"

namespace isam {

uint16_t IsamLockRetries = kLockRetries;
uint16_t IsamLockDelay = kLockDelayMs;

namespace {

using RegionCall = uint16_t (*)(platform::DosHandle, uint32_t, uint32_t);

// One network type: its detection and set-up, its region locks (none:
// every lock succeeds without a platform call) and its shut-down.
struct NetworkDriver {
  uint8_t type;
  bool (*select)();
  RegionCall lock;
  RegionCall unlock;
  bool (*shutDown)();
};

bool SelectSingleStation() {
  IsamStationNumber = 0;
  IsamMaxStations = 0;
  return true;
}

bool StartFileSharing(uint16_t station) {
  if (station < 1 || station > kNetworkStations) return false;
  IsamStationNumber = station;
  IsamMaxStations = kNetworkStations;
  InstallNetworkCriticalHandler();
  return true;
}

// Type 2: the station the application stored before BTInitIsam.
bool SelectChosenStation() {
  return StartFileSharing(IsamStationNumber);
}

// Type 6: the station from the machine name.
bool SelectNamedStation() {
  return StartFileSharing(StationFromMachineName(platform::MachineName()));
}

bool NothingToShutDown() {
  return true;
}

// Fails when the network handler was no longer the installed one.
bool StopFileSharing() {
  if (!NetworkCriticalHandlerInstalled()) return false;
  RestoreNetworkCriticalHandler();
  return true;
}

constexpr NetworkDriver kDrivers[] = {
    {0, SelectSingleStation, nullptr, nullptr, NothingToShutDown},
    {2, SelectChosenStation, platform::DosLockRegion, platform::DosUnlockRegion, StopFileSharing},
    {6, SelectNamedStation, platform::DosLockRegion, platform::DosUnlockRegion, StopFileSharing},
};
// Types 1 (a NetWare shell) and 8 (a multitasker with SHARE) cannot be
// detected on this platform: like an unknown type, they fail with 10310.

const NetworkDriver* gDriver = &kDrivers[0];

bool CallRegion(const IsamFileRec& f, int32_t offset, int32_t length, bool unlock) {
  RegionCall call = unlock ? gDriver->unlock : gDriver->lock;
  if (call == nullptr) return true;
  if (offset < 0 || length < 0) return false;
  return FileLockRegion(f, static_cast<uint32_t>(offset), static_cast<uint32_t>(length), call,
                        unlock);
}

}  // namespace

bool SelectNetworkDriver(uint8_t type) {
  for (const NetworkDriver& d : kDrivers) {
    if (d.type != type) continue;
    if (!d.select()) break;
    gDriver = &d;
    return true;
  }
  Fail(kErrBadNetType);
  return false;
}

bool ShutDownNetworkDriver() {
  bool ok = gDriver->shutDown();
  gDriver = &kDrivers[0];
  return ok;
}

uint16_t StationFromMachineName(const std::string& name) {
  size_t end = name.find_last_not_of(' ');
  if (end == std::string::npos) return 0;
  size_t start = end + 1;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  if (start > end) return 0;
  uint32_t number = 0;
  for (size_t i = start; i <= end; ++i) {
    number = number * 10 + static_cast<uint32_t>(name[i] - '0');
    if (number > kNetworkStations) return 0;
  }
  uint32_t station = number + 1;
  return station >= 2 && station <= kNetworkStations ? static_cast<uint16_t>(station) : 0;
}

bool LockRegion(const IsamFileRec& f, int32_t offset, int32_t length) {
  return CallRegion(f, offset, length, false);
}

bool UnlockRegion(const IsamFileRec& f, int32_t offset, int32_t length) {
  return CallRegion(f, offset, length, true);
}

uint16_t StationSlotSize(int keyCount) {
  return static_cast<uint16_t>((keyCount + 1) / 8 + 1);
}

int32_t StationTableLength(int keyCount) {
  return StationSlotSize(keyCount) * (IsamMaxStations + 1);
}

}  // namespace isam
