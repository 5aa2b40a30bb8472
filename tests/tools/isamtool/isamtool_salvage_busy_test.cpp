// recover and dry-run beside another station of a shared caller database
// (network type 2) that holds the fileblock lock: both read under the
// read lock as check does, so both give up as busy and write nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "isam/isam.h"
#include "tests/tools/importer_support/other_station.h"
#include "tests/tools/isamtool/caller_base.h"
#include "tests/tools/isamtool/isamtool_run.h"

namespace isamtool_test {
namespace {

using importer_test::kStationOne;

class LockedBase : public importer_test::OtherStationTest {
 protected:
  void Prepare() override {
    ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 20));
    BTOpenFileBlock(fb, dir / "USRSFIL", false, false, true, true);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
    BTLockFileBlock(fb);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  void TearDown() override {
    if (fb != nullptr) BTCloseFileBlock(fb);
    OtherStationTest::TearDown();
  }

  FileBlock fb = nullptr;
};

TEST_F(LockedBase, RecoverAndDryRunGiveUpAsBusy) {
  const std::string busy = ": the fileblock is busy: another station holds its lock\n";
  halbtest::RunResult recover =
      RunIsamtool(dir.Path(), {"recover", "callers", "-o", "OUT.LST"}, kStationOne);
  EXPECT_EQ(recover.exitCode, 2) << recover.out;
  EXPECT_EQ(recover.err, "isamtool recover" + busy);
  EXPECT_FALSE(std::filesystem::exists(dir / "OUT.LST"));

  std::filesystem::copy_file(dir / "USRSFIL.DAT", dir / "CALLERS.LST");  // any file will do
  halbtest::RunResult dry = RunIsamtool(dir.Path(), {"dry-run", "callers"}, kStationOne);
  EXPECT_EQ(dry.exitCode, 2) << dry.out;
  EXPECT_EQ(dry.err, "isamtool dry-run" + busy);
  EXPECT_EQ(dry.out, "");

  halbtest::RunResult alone = RunIsamtool(dir.Path(), {"recover", "callers", "-o", "OUT.LST"});
  EXPECT_EQ(alone.exitCode, 0) << alone.err;
  EXPECT_EQ(alone.out, "USRSFIL.DAT: 20 slots read, 20 records kept, 0 free, 0 rejected\n");
}

}  // namespace
}  // namespace isamtool_test
