/*
 * Lets the test process act as station 2 beside a program run as station 1. The fixture starts the
 * engine before Prepare and releases it after the test, while HeldSlot works on the DIA file
 * directly with a one-byte lock.
 */
#include "tests/tools/importer_support/other_station.h"

#include <fcntl.h>
#include <unistd.h>

#include "isam/isam.h"

namespace importer_test {
namespace {

constexpr uint8_t kSharedStations = 2;
constexpr int32_t kMinimalPool = IsamMinimalPool;
constexpr uint16_t kEmsBuffers = 8;

}  // namespace

HeldSlot::HeldSlot(const std::string& dia, off_t slot)
    : fd_(open(dia.c_str(), O_RDWR | O_CLOEXEC)) {
  // Zeroing the structure also clears l_pid, which open file description locks require to be 0.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = slot;
  lock.l_len = 1;
  // The lock belongs to this open file, so other descriptors of the test process do not drop it
  // when they close. The call does not wait: a slot already locked leaves held_ false.
  held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) == 0;
}

void HeldSlot::Release() {
  // Closing the descriptor gives up the lock; the -1 lets the destructor call this again.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void OtherStationTest::SetUp() {
  IsamStationNumber = kOtherStation;
  BTInitIsam(kSharedStations, kMinimalPool, kEmsBuffers);
  if (!IsamSucceeded && IsamErrorNum == IsamErrBadNetType)
    GTEST_SKIP() << "network type 2 is not available: BTInitIsam(2, ...) fails with "
                 << IsamErrorNum;
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  started_ = true;
  Prepare();
}

void OtherStationTest::TearDown() {
  // A skipped or failed start never set started_, so there is no engine to release.
  if (started_) BTReleaseIsam();
}

void OpenAsOtherStation(const std::string& data) {
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, data, false, false, true, true);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  BTCloseFileBlock(fb);
}

}  // namespace importer_test
