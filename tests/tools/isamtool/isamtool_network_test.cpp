// isamtool beside another station of a shared caller database (network
// type 2): the other station, played by this test process, holds the
// fileblock lock or is in the middle of a read.
#include <gtest/gtest.h>

#include <filesystem>

#include "isam/isam.h"
#include "isam/network/network.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/other_station.h"
#include "tests/tools/isamtool/caller_base.h"
#include "tests/tools/isamtool/isamtool_run.h"

namespace isamtool_test {
namespace {

using importer_test::HeldSlot;
using importer_test::kOtherStationSlot;
using importer_test::kStationOne;

const std::string kSharedNote = "note: USRSFIL.DIA holds a station table";
const std::string kWorkingNote = "note: another station is working on the fileblock now";

class SharedBase : public importer_test::OtherStationTest {
 protected:
  void Prepare() override {
    ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 40));
    BTOpenFileBlock(fb, dir / "USRSFIL", false, false, true, true);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  void TearDown() override {
    if (fb != nullptr) BTCloseFileBlock(fb);
    OtherStationTest::TearDown();
  }

  FileBlock fb = nullptr;
};

TEST_F(SharedBase, WaitsForTheLockAndThenGivesUpAsBusy) {
  BTLockFileBlock(fb);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"check", "USRSFIL"}, kStationOne);
  EXPECT_EQ(run.exitCode, 2) << run.out;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "isamtool check: the fileblock is busy: another station holds its lock\n");
  halbtest::RunResult exported = RunIsamtool(dir.Path(), {"export", "callers"}, kStationOne);
  EXPECT_EQ(exported.exitCode, 2);
  EXPECT_EQ(exported.out, "");
}

TEST_F(SharedBase, WithoutANetworkTypeReadsAndSaysAnotherStationIsWorking) {
  BTLockFileBlock(fb);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"check"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  // The lock of a journaled station left the DIA file an empty journal.
  EXPECT_EQ(run.out, kWorkingNote +
                         "; what is read may change\nUSRSFIL: sound, 40 live records of callers, "
                         "6 keys\n");
}

TEST_F(SharedBase, ReadsOnceTheLockIsReleased) {
  BTLockFileBlock(fb);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  BTCloseFileBlock(fb);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"check"}, kStationOne);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, kSharedNote +
                         ": stations share this fileblock\nUSRSFIL: sound, 40 live "
                         "records of callers, 6 keys\n");
  halbtest::RunResult stat = RunIsamtool(dir.Path(), {"stat", "--json"}, kStationOne);
  EXPECT_EQ(stat.exitCode, 0) << stat.err;
  EXPECT_NE(stat.out.find("\"dia\":\"station table\""), std::string::npos) << stat.out;
}

// Another station's read holds only its own slot: a reader of another
// station is not held up by it.
TEST_F(SharedBase, ReadsBesideAnotherStationsRead) {
  HeldSlot slot(dir / "USRSFIL.DIA", kOtherStationSlot);
  ASSERT_TRUE(slot.held());
  halbtest::RunResult run =
      RunIsamtool(dir.Path(), {"export", "callers", "--format", "json"}, kStationOne);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 40);
}

// No station has the fileblock open, so there is no DIA file when the read
// begins; the read still keeps every station from writing until it ends.
class IdleSharedBase : public importer_test::OtherStationTest {
 protected:
  void Prepare() override { ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 300)); }
  void TearDown() override {
    isam::IsamLockRetries = isam::kLockRetries;
    OtherStationTest::TearDown();
  }
};

TEST_F(IdleSharedBase, AReadBegunWithoutADiaFileKeepsEveryStationOut) {
  ASSERT_FALSE(std::filesystem::exists(dir / "USRSFIL.DIA"));
  // The export stops at a full pipe half way through its read.
  halbtest::ProgramChild child({.program = HALB_BIN_ISAMTOOL,
                                .folder = dir.Path(),
                                .args = {"export", "callers"},
                                .env = kStationOne,
                                .outputPipeSize = 4096});
  ASSERT_TRUE(child.ReadUntil("BEGIN-CALLER-2"));
  isam::IsamLockRetries = 2;
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, dir / "USRSFIL", false, false, true, true);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  BTLockFileBlock(fb);
  EXPECT_FALSE(IsamSucceeded) << "another station took the fileblock lock during the read";
  BTCloseFileBlock(fb);
  EXPECT_EQ(child.Wait(), 0) << child.Output().substr(child.Output().size() - 200);
  size_t blocks = 0;
  for (size_t at = 0; (at = child.Output().find("BEGIN-CALLER-", at)) != std::string::npos; ++at)
    ++blocks;
  EXPECT_EQ(blocks, 300u);
}

TEST_F(SharedBase, AnUnknownNetworkTypeCannotRun) {
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"check"}, {"HALB_NETTYPE=77"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("the engine cannot start with network type 77"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace isamtool_test
