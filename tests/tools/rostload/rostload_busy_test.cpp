// ROSTLOAD's busy question (see importer_support/busy_runs.h), and its
// waits for a fileblock that another station has open or locked.
#include <gtest/gtest.h>

#include <string>

#include "isam/isam.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/busy_runs.h"
#include "tests/tools/importer_support/other_station.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/expected_output.h"
#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {
namespace {

using importer_test::kStationOne;

const importer_test::BusyLoad& Load() {
  static const importer_test::BusyLoad load{
      .importer = Rostload(),
      .storedList = Block({{"NAME", "ANNA BELL"}}),
      .nextList = Block({{"NAME", "CARL DORN"}}),
      .storedFound =
          [](const std::string& folder) { return FindByNameKey(folder, "BELLANNA") != 0; },
      .nextFound = [](const std::string& folder) { return FindByNameKey(folder, "DORNCARL") != 0; },
  };
  return load;
}

const std::string kQuestion = importer_test::BusyQuestion(Rostload());

class RostloadBusy : public importer_test::OtherStationTest {
 protected:
  void Prepare() override { importer_test::LoadForTheBusyRun(Load(), dir); }
};

TEST_F(RostloadBusy, AnswerNEndsTheRunWithExitCodeZero) {
  importer_test::ExpectAnswerNEndsTheRun(Load(), dir);
}

TEST_F(RostloadBusy, AnswerYTriesAgainUntilTheLockIsFree) {
  importer_test::ExpectAnswerYTriesAgain(Load(), dir);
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
  EXPECT_NE(child.Output().find("n\n\n\nError rebuilding Caller database!\nIsamErrorNum = " +
                                std::to_string(IsamErrLockBusy) +
                                "\n"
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
                                "n\n\n\nBTOpenFileBlock failed.\nIsamErrorNum = " +
                                std::to_string(IsamErrInUseElsewhere) + "\n\n");
  BTCloseFileBlock(other);
}

}  // namespace
}  // namespace rostload_test
