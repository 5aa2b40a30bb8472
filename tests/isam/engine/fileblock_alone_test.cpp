// A fileblock opened for changes without the stations' protocol (a single
// station) is its opener's alone, and a create never makes a fileblock
// anew over files that exist.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "isam/dos/error_numbers.h"
#include "isam/network/network.h"
#include "platform/dos_file.h"
#include "platform/fault_injection.h"
#include "tests/support/engine_fixture.h"

using namespace isam;

namespace {

constexpr int32_t kLength = 40;
constexpr int32_t kMinimalPool = IsamMinimalPool;

// Another process's lock on `length` bytes from `offset` of `name`, as a
// station of the host takes it.
class HeldRegion {
 public:
  HeldRegion(const std::string& name, off_t offset, off_t length)
      : fd_(open(name.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = length;
    held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~HeldRegion() {
    if (fd_ >= 0) close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

class AloneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    IsamLockRetries = 1;
    IsamLockDelay = 1;
    std::vector<IsamKeyDef> keys = KeyDefs({10});
    BTCreateFileBlock("FB", kLength, 1, keys.data());
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  void TearDown() override {
    IsamLockRetries = kLockRetries;
    IsamLockDelay = kLockDelayMs;
    EngineTest::TearDown();
  }
  static FileBlock Open(bool readOnly) {
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, "FB", readOnly, false, false, false);
    return fb;
  }
};

TEST_F(AloneTest, NoOtherOpenWhileOneStationHasItAlone) {
  FileBlock first = Open(false);
  ASSERT_NE(first, nullptr) << IsamErrorNum;
  for (bool readOnly : {false, true}) {
    EXPECT_EQ(Open(readOnly), nullptr) << readOnly;
    EXPECT_EQ(IsamErrorNum, kErrInUseElsewhere) << readOnly;
  }
  // Nor is it rebuilt or created meanwhile.
  BTCreateFileBlock("FB", kLength, 1, KeyDefs({10}).data());
  EXPECT_FALSE(IsamSucceeded);
  BTCloseFileBlock(first);
  // A reader keeps a station that would change it alone out as well.
  FileBlock reader = Open(true);
  ASSERT_NE(reader, nullptr) << IsamErrorNum;
  EXPECT_EQ(Open(false), nullptr);
  EXPECT_EQ(IsamErrorNum, kErrInUseElsewhere);
  BTCloseFileBlock(reader);
  FileBlock again = Open(false);
  EXPECT_NE(again, nullptr) << IsamErrorNum;
  BTCloseFileBlock(again);
}

// The host on another station shows itself by the DIA file's open byte and
// its station slot: the open is refused and changes nothing, the DIA file
// included.
TEST_F(AloneTest, StationShownInTheDiaFileRefusesTheOpen) {
  const std::vector<uint8_t> dia = {0, 0xD0, 0x07, 0, 0, 0, 0};
  WriteBytes("FB.DIA", dia);
  for (off_t offset : {0, 3 + 2}) {
    HeldRegion station("FB.DIA", offset, 1);
    ASSERT_TRUE(station.held());
    EXPECT_EQ(Open(false), nullptr) << offset;
    EXPECT_EQ(IsamErrorNum, kErrInUseElsewhere) << offset;
    EXPECT_EQ(ReadBytes("FB.DIA"), dia) << offset;
  }
  FileBlock fb = Open(false);
  ASSERT_NE(fb, nullptr) << IsamErrorNum;
  EXPECT_FALSE(Exists("FB.DIA"));  // not needed: deleted as before
  BTCloseFileBlock(fb);
}

// A station alone that starts while another station's rebuild holds the
// fileblock (the data file's mark and the DIA file's open byte) waits; the
// rebuild moves the data file aside, puts the new fileblock in its place,
// deletes the saved and the DIA file and lets go. The open then works on
// the new data file, not on the one it found first, and the DIA file that
// is gone is no missing data file.
TEST_F(AloneTest, OpenWaitingOnARebuildTakesTheFilesItLeft) {
  IsamLockRetries = 400;
  IsamLockDelay = 5;
  BTCreateFileBlock("NEW", kLength, 1, KeyDefs({10}).data());
  FileBlock made = nullptr;
  BTOpenFileBlock(made, "NEW", false, false, false, false);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  std::vector<uint8_t> record(kLength, 0);
  int32_t number = 0;
  BTInsertRecord(made, number, record.data());
  BTCloseFileBlock(made);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  WriteBytes("FB.DIA", {0});
  std::atomic<int> holding{-1};  // not yet tried
  std::thread rebuild([&] {
    HeldRegion mark("FB.DAT", 0x7FFFFFFF, 1), byte("FB.DIA", 0, 1);
    holding = mark.held() && byte.held() ? 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::rename("FB.DAT", "FB.SAV");
    std::rename("NEW.DAT", "FB.DAT");
    std::rename("NEW.IX", "FB.IX");
    std::remove("FB.SAV");
    std::remove("FB.DIA");
  });
  while (holding < 0) std::this_thread::yield();
  FileBlock fb = holding == 1 ? Open(false) : nullptr;
  rebuild.join();
  ASSERT_EQ(holding, 1);
  ASSERT_NE(fb, nullptr) << IsamErrorNum;
  EXPECT_EQ(BTLiveRecordCount(fb), 1);
  BTCloseFileBlock(fb);
  EXPECT_FALSE(Exists("FB.DIA"));
}

// What lies where the fileblock is to be, and whether the create may make
// it anew: only over a data file that cannot hold a record.
TEST_F(AloneTest, CreateNeverReplacesAFileThatExists) {
  std::vector<uint8_t> data = ReadBytes("FB.DAT"), index = ReadBytes("FB.IX");
  PutInt32(data, 8, 1);  // one record, so that a new file would differ
  data.resize(2 * kLength, 0x41);
  struct Case {
    const char* name;
    std::vector<const char*> files;  // of FB.DAT, FB.IX, FB.SAV
    bool made;
  } cases[] = {
      {"the whole fileblock", {"FB.DAT", "FB.IX"}, false},
      {"the data file alone", {"FB.DAT"}, false},
      {"the index alone", {"FB.IX"}, false},
      {"a saved file", {"FB.SAV"}, false},
  };
  for (const Case& c : cases) {
    for (const char* f : {"FB.DAT", "FB.IX", "FB.SAV"}) std::remove(f);
    for (const char* f : c.files) WriteBytes(f, std::string(f) == "FB.IX" ? index : data);
    BTCreateFileBlock("FB", kLength, 1, KeyDefs({10}).data());
    EXPECT_EQ(IsamErrorNum, kErrDos) << c.name;
    EXPECT_EQ(IsamDosCode, platform::kDosFileExists) << c.name;
    for (const char* f : c.files)
      EXPECT_EQ(ReadBytes(f), std::string(f) == "FB.IX" ? index : data) << c.name << " " << f;
    EXPECT_FALSE(Exists("FB.DA$") || Exists("FB.IX$")) << c.name;
  }
}

// A data file too short for its header area holds no record: with its
// index in any state, it is made anew; beside a saved file it is not.
TEST_F(AloneTest, DataFileTooShortForARecordIsMadeAnew) {
  const std::vector<uint8_t> whole = ReadBytes("FB.DAT"), index = ReadBytes("FB.IX");
  for (size_t size : {size_t{0}, size_t{21}, size_t{kLength - 1}}) {
    WriteBytes("FB.DAT", std::vector<uint8_t>(whole.begin(), whole.begin() + size));
    WriteBytes("FB.IX", {1, 2, 3});
    BTCreateFileBlock("FB", kLength, 1, KeyDefs({10}).data());
    ASSERT_TRUE(IsamSucceeded) << size << ": " << IsamErrorNum;
    EXPECT_EQ(ReadBytes("FB.DAT"), whole) << size;
    EXPECT_EQ(ReadBytes("FB.IX"), index) << size;
  }
  WriteBytes("FB.DAT", {});
  WriteBytes("FB.SAV", whole);
  BTCreateFileBlock("FB", kLength, 1, KeyDefs({10}).data());
  EXPECT_EQ(IsamDosCode, platform::kDosFileExists);
  EXPECT_TRUE(ReadBytes("FB.DAT").empty());
}

// The same fileblock, shared between stations of network type 2.
class AloneOnANetworkTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    IsamStationNumber = 1;
    IsamLockRetries = 1;
    IsamLockDelay = 1;
    BTInitIsam(2, kMinimalPool, 8);
    if (!IsamSucceeded) GTEST_SKIP() << "network type 2 is not available";
    started_ = true;
    BTCreateFileBlock("FB", kLength, 1, KeyDefs({10}).data());
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  void TearDown() override {
    platform::ArmFault("");
    IsamLockRetries = kLockRetries;
    IsamLockDelay = kLockDelayMs;
    if (started_) BTReleaseIsam();
    ScratchDir::TearDown();
  }
  bool started_ = false;
};

// A refused create leaves nothing behind: a read-only open of the
// fileblock finds no DIA file that it would have to accept.
TEST_F(AloneOnANetworkTest, RefusedCreateLeavesNoDiaFile) {
  ASSERT_FALSE(Exists("FB.DIA"));
  const std::vector<IsamKeyDef> one = KeyDefs({10}), wide = KeyDefs({31});
  struct Case {
    int32_t length;
    uint16_t keys;
    const IsamKeyDef* defs;
    int16_t error;
  } cases[] = {{20, 1, one.data(), kErrRecordTooShort},
               {kLength, 101, one.data(), kErrTooManyKeys},
               {kLength, 1, wide.data(), kErrBadKeyLength}};
  for (const Case& c : cases) {
    BTCreateFileBlock("FB", c.length, c.keys, c.defs);
    EXPECT_EQ(IsamErrorNum, c.error);
    EXPECT_FALSE(Exists("FB.DIA")) << c.error;
  }
  // A create refused by the files there leaves none either.
  BTCreateFileBlock("FB", kLength, 1, KeyDefs({10}).data());
  EXPECT_EQ(IsamDosCode, platform::kDosFileExists);
  EXPECT_FALSE(Exists("FB.DIA"));
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, "FB", true, true, false, true);
  EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
  if (fb != nullptr) BTCloseFileBlock(fb);
}

// Only a lock that another station holds makes a shared open busy: a lock
// call that fails otherwise keeps its number.
TEST_F(AloneOnANetworkTest, FailedLockCallIsNoBusyFileblock) {
  FileBlock fb = nullptr;
  platform::ArmFault("l1:5");
  BTOpenFileBlock(fb, "FB", false, false, true, true);
  EXPECT_EQ(IsamErrorNum, kErrDos);
  EXPECT_EQ(IsamDosCode, platform::kDosAccessDenied);
  platform::ArmFault("l1+:33");
  BTOpenFileBlock(fb, "FB", false, false, true, true);
  EXPECT_EQ(IsamErrorNum, kErrInUseElsewhere);
}

}  // namespace
