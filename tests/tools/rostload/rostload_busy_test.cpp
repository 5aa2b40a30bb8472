// ROSTLOAD's busy question, with the caller database shared between
// stations (network type 2). Another station in the middle of a reading
// operation holds its own slot of the DIA file's station table, which lies
// inside the fileblock lock: ROSTLOAD opens the fileblock but cannot lock
// it until that station lets go.
#include <gtest/gtest.h>

#include <string>

#include "isam/isam.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/other_station.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/expected_output.h"
#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {
namespace {

using importer_test::HeldSlot;
using importer_test::kOtherStation;
using importer_test::kStationOne;

// Station slots start at offset 3; a slot of the six caller keys is 1 byte.
constexpr off_t kOtherStationSlot = 3 + kOtherStation * 1;

const std::string kQuestion = "The Caller file is temporarily busy. Try again? ";

class RostloadBusy : public importer_test::OtherStationTest {
 protected:
  void SetUp() override {
    OtherStationTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    halbtest::WriteFile(dir / "CALLERS.LST", Block({{"NAME", "ANNA BELL"}}));
    ASSERT_EQ(RunRostload(dir.Path()).exitCode, 0);
    ASSERT_NO_FATAL_FAILURE(OpenAsOtherStation(dir / "USRSFIL.DAT"));
    halbtest::WriteFile(dir / "CALLERS.LST", Block({{"NAME", "CARL DORN"}}));
  }

  halbtest::ScratchFolder dir;
};

TEST_F(RostloadBusy, AnswerNEndsTheRunWithExitCodeZero) {
  HeldSlot slot(dir / "USRSFIL.DIA", kOtherStationSlot);
  ASSERT_TRUE(slot.held());
  ProgramChild child({.program = HALB_BIN_ROSTLOAD, .folder = dir.Path(), .env = kStationOne});
  ASSERT_TRUE(child.ReadUntil(kQuestion)) << child.Output();
  child.Send("x");  // not an answer
  child.Send("n");
  EXPECT_EQ(child.Wait(), 0);
  // The answer is echoed as it was typed.
  EXPECT_EQ(child.Output(), Banner() + "\n" + kQuestion +
                                "n\n\n\nBTLockFileBlock failed.\nIsamErrorNum = 10330\n\n");
  slot.Release();
  EXPECT_EQ(FindByNameKey(dir.Path(), "DORNCARL"), 0);
}

TEST_F(RostloadBusy, AnswerYTriesAgainUntilTheLockIsFree) {
  HeldSlot slot(dir / "USRSFIL.DIA", kOtherStationSlot);
  ASSERT_TRUE(slot.held());
  ProgramChild child({.program = HALB_BIN_ROSTLOAD, .folder = dir.Path(), .env = kStationOne});
  ASSERT_TRUE(child.ReadUntil(kQuestion)) << child.Output();
  child.Send("y");
  ASSERT_TRUE(child.ReadUntil(kQuestion, 2)) << child.Output();
  slot.Release();
  child.Send("Y");
  EXPECT_EQ(child.Wait(), 0);
  const std::string askedLower = "\n" + kQuestion + "y\n\n", asked = "\n" + kQuestion + "Y\n\n";
  EXPECT_EQ(child.Output().substr(0, Banner().size() + 2 * asked.size()),
            Banner() + askedLower + asked);
  EXPECT_NE(FindByNameKey(dir.Path(), "DORNCARL"), 0);
  EXPECT_NE(FindByNameKey(dir.Path(), "BELLANNA"), 0);
}

// Another station keeps the fileblock open while ROSTLOAD loads its list:
// the final rebuild waits for it as the lock does, asks, and is not done;
// the callers stay stored for the next run's rebuild.
TEST_F(RostloadBusy, RebuildWaitsAndAsksWhileAnotherStationHasTheFileblockOpen) {
  FileBlock other = nullptr;
  BTOpenFileBlock(other, dir / "USRSFIL.DAT", false, false, true, true);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  ProgramChild child({.program = HALB_BIN_ROSTLOAD, .folder = dir.Path(), .env = kStationOne});
  ASSERT_TRUE(child.ReadUntil(kQuestion)) << child.Output();
  child.Send("y");
  ASSERT_TRUE(child.ReadUntil(kQuestion, 2)) << child.Output();
  child.Send("n");
  EXPECT_EQ(child.Wait(), 1);
  EXPECT_NE(child.Output().find("n\n\n\nError rebuilding Caller database!\nIsamErrorNum = 10330\n"
                                "The database is in use elsewhere: the rebuild was not done.\n"),
            std::string::npos)
      << child.Output();
  EXPECT_EQ(BTLiveRecordCount(other), 2);
  BTCloseFileBlock(other);
  halbtest::WriteFile(dir / "CALLERS.LST", "");
  ASSERT_EQ(RunRostload(dir.Path(), {}, kStationOne).exitCode, 0);
  EXPECT_NE(FindByNameKey(dir.Path(), "DORNCARL"), 0);
  EXPECT_NE(FindByNameKey(dir.Path(), "BELLANNA"), 0);
}

// Another station holds the fileblock lock, and with it the open byte that
// every open takes: the open waits as the lock does, then asks.
TEST_F(RostloadBusy, OpenThatFindsTheFileblockInUseAsksTheBusyQuestion) {
  FileBlock other = nullptr;
  BTOpenFileBlock(other, dir / "USRSFIL.DAT", false, false, true, true);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  BTLockFileBlock(other);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  ProgramChild child({.program = HALB_BIN_ROSTLOAD, .folder = dir.Path(), .env = kStationOne});
  ASSERT_TRUE(child.ReadUntil(kQuestion)) << child.Output();
  child.Send("n");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(child.Output(), Banner() + "\n" + kQuestion +
                                "n\n\n\nBTOpenFileBlock failed.\nIsamErrorNum = 10355\n\n");
  BTCloseFileBlock(other);
}

}  // namespace
}  // namespace rostload_test
