// POSTLOAD's busy question, with the message database shared between
// stations (network type 2). Another station in the middle of a reading
// operation holds its own slot of the DIA file's station table, which lies
// inside the fileblock lock: POSTLOAD opens the fileblock but cannot lock
// it until that station lets go.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "isam/isam.h"
#include "tests/tools/postload/expected_output.h"
#include "tests/tools/postload/message_files.h"
#include "tests/tools/postload/postload_child.h"

namespace postload_test {
namespace {

constexpr uint8_t kSharedStations = 2;
constexpr uint16_t kOtherStation = 2;
constexpr int32_t kMinimalPool = 0x40000000;
constexpr uint16_t kEmsBuffers = 8;
// Station slots start at offset 3; a slot of the two message keys is 1 byte.
constexpr off_t kOtherStationSlot = 3 + kOtherStation * 1;

const std::string kQuestion = "The Message file is temporarily busy. Try again? ";
const std::vector<std::string> kStationOne = {"HALB_NETTYPE=2", "HALB_STATION=1"};

// The other station's slot, locked the way its reading operation locks it.
class HeldSlot {
 public:
  explicit HeldSlot(const std::string& dia) : fd_(open(dia.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kOtherStationSlot;
    lock.l_len = 1;
    held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~HeldSlot() { Release(); }
  bool held() const { return held_; }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool held_ = false;
};

class PostloadBusy : public ::testing::Test {
 protected:
  void SetUp() override {
    IsamStationNumber = kOtherStation;
    BTInitIsam(kSharedStations, kMinimalPool, kEmsBuffers);
    if (!IsamSucceeded && IsamErrorNum == 10310)
      GTEST_SKIP() << "network type 2 is not available: BTInitIsam(2, ...) fails with 10310";
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
    started_ = true;
    WriteFile(dir / "MESSAGES.LST", Numbered(1, "ONE", "01-01-1993"));
    ASSERT_EQ(RunPostload(dir.Path()).exitCode, 0);
    // The other station's open sets up the DIA file with its station table.
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, dir / "MAILFIL.DAT", false, false, true, true);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
    BTCloseFileBlock(fb);
    WriteFile(dir / "MESSAGES.LST", Numbered(2, "TWO", "01-02-1993"));
  }
  void TearDown() override {
    if (started_) BTReleaseIsam();
  }

  TempFolder dir;
  bool started_ = false;
};

// The question follows an empty line; the answer N ends the run as asked.
TEST_F(PostloadBusy, AnswerNEndsTheRunWithExitCodeZero) {
  HeldSlot slot(dir / "MAILFIL.DIA");
  ASSERT_TRUE(slot.held());
  Child child({.program = HALB_BIN_POSTLOAD, .folder = dir.Path(), .env = kStationOne});
  ASSERT_TRUE(child.ReadUntil(kQuestion)) << child.Output();
  child.Send("x");  // not an answer
  child.Send("n");
  EXPECT_EQ(child.Wait(), 0);
  // The answer is shown as it was typed.
  EXPECT_EQ(child.Output(), Banner() + "\n" + kQuestion +
                                "n\n\n\nBTLockFileBlock failed.\nIsamErrorNum = 10330\n\n");
  slot.Release();
  EXPECT_EQ(FindByKey(dir.Path(), 1, "         2"), 0);
}

TEST_F(PostloadBusy, AnswerYTriesAgainUntilTheLockIsFree) {
  HeldSlot slot(dir / "MAILFIL.DIA");
  ASSERT_TRUE(slot.held());
  Child child({.program = HALB_BIN_POSTLOAD, .folder = dir.Path(), .env = kStationOne});
  ASSERT_TRUE(child.ReadUntil(kQuestion)) << child.Output();
  child.Send("y");
  ASSERT_TRUE(child.ReadUntil(kQuestion, 2)) << child.Output();
  slot.Release();
  child.Send("Y");
  EXPECT_EQ(child.Wait(), 0);
  const std::string askedLower = "\n" + kQuestion + "y\n\n", asked = "\n" + kQuestion + "Y\n\n";
  EXPECT_EQ(child.Output().substr(0, Banner().size() + askedLower.size() + asked.size()),
            Banner() + askedLower + asked);
  EXPECT_NE(FindByKey(dir.Path(), 1, "         1"), 0);
  EXPECT_NE(FindByKey(dir.Path(), 1, "         2"), 0);
}

}  // namespace
}  // namespace postload_test
