// Another station of a database shared between stations (network type 2),
// played by the test process while the program under test runs as station
// 1: the engine started here as that station, and the slot of the DIA
// file's station table that it holds in the middle of a reading operation.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace importer_test {

constexpr uint16_t kOtherStation = 2;
// Its slot of the DIA file's station table: the slots start at offset 3,
// and the slot of a fileblock of up to eight keys is 1 byte.
constexpr off_t kOtherStationSlot = 3 + kOtherStation * 1;
// The environment of a run as station 1 of a shared database.
inline const std::vector<std::string> kStationOne = {"HALB_NETTYPE=2", "HALB_STATION=1"};

// The other station's slot at `slot` of `dia`, locked the way its reading
// operation locks it.
class HeldSlot {
 public:
  HeldSlot(const std::string& dia, off_t slot);
  ~HeldSlot() { Release(); }
  HeldSlot(const HeldSlot&) = delete;
  HeldSlot& operator=(const HeldSlot&) = delete;
  bool held() const { return held_; }
  void Release();

 private:
  int fd_;
  bool held_ = false;
};

// Opens and closes the data file `data` as the other station, which sets
// up the DIA file with its station table.
void OpenAsOtherStation(const std::string& data);

// Each test with a scratch folder and the engine started as the other
// station; skipped where network type 2 is not available.
class OtherStationTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // What a test fixture sets up once the engine has started.
  virtual void Prepare() {}

  halbtest::ScratchFolder dir;

 private:
  bool started_ = false;
};

}  // namespace importer_test
