// isamtool stat names who holds the locks of a shared fileblock: the
// station slots held, the fileblock lock, a rebuild and the data file's
// open mark. The other station is played by this test process.
#include <gtest/gtest.h>

#include <filesystem>

#include "isam/isam.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/other_station.h"
#include "tests/tools/isamtool/caller_base.h"
#include "tests/tools/isamtool/isamtool_run.h"

namespace isamtool_test {
namespace {

using importer_test::HeldSlot;
using importer_test::kOtherStationSlot;
using importer_test::kStationOne;

// Where the engine marks an open data file.
constexpr off_t kOpenMarkOffset = 0x7FFFFFFF;

// Plays the second station inside the test process, through the engine with Open or through a
// HeldSlot on a file, while isamtool runs as a program of its own and reports what it finds held.
class StatLocks : public importer_test::OtherStationTest {
 protected:
  void Prepare() override { ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 5)); }
  void Open() {
    BTOpenFileBlock(fb, dir / "USRSFIL", false, false, true, true);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  // Closes the fileblock first, also when a test ended early or still holds the fileblock lock; fb
  // stays null in tests that never call Open.
  void TearDown() override {
    if (fb != nullptr) BTCloseFileBlock(fb);
    OtherStationTest::TearDown();
  }
  // Runs stat once and looks for each text as a whole line, in no particular order. The line ends
  // on both sides make "held by station 2" fail if a further station were listed after it; they
  // also mean that the first line of the output can't be matched.
  void ExpectLines(const std::vector<std::string>& env, const std::vector<std::string>& lines) {
    halbtest::RunResult run = RunIsamtool(dir.Path(), {"stat", "USRSFIL"}, env);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const std::string& line : lines)
      EXPECT_NE(run.out.find("\n" + line + "\n"), std::string::npos) << line << "\n" << run.out;
  }

  FileBlock fb = nullptr;
};

TEST_F(StatLocks, NothingHeldWhileNoStationHasTheFileblockOpen) {
  ExpectLines({}, {"station slots  none held", "fileblock lock free", "rebuild        none",
                   "open mark      none: no station has the fileblock open"});
}

TEST_F(StatLocks, AReadingStationShowsByItsSlot) {
  // Open asserts inside a helper, which returns only from the helper; the wrapper ends the test
  // too, so nothing goes on with a fileblock that did not open.
  ASSERT_NO_FATAL_FAILURE(Open());
  HeldSlot slot(dir / "USRSFIL.DIA", kOtherStationSlot);
  ASSERT_TRUE(slot.held());
  // Used for two runs, without a station number and as station 1, which must both name station 2
  // alone.
  const std::vector<std::string> lines = {"station slots  held by station 2",
                                          "fileblock lock free"};
  ExpectLines({}, lines);
  ExpectLines({}, {"open mark      shared: stations have the fileblock open"});
  // Its own slot, as station 1, is not among them.
  ExpectLines(kStationOne, lines);
  // The JSON form gives the same state as a list of slot numbers, two booleans and a word for the
  // open mark.
  halbtest::RunResult json = RunIsamtool(dir.Path(), {"stat", "USRSFIL", "--json"});
  EXPECT_NE(json.out.find("\"station_slots\":[2],\"fileblock_lock\":false,\"rebuild\":false,"
                          "\"open_mark\":\"shared\""),
            std::string::npos)
      << json.out;
}

TEST_F(StatLocks, TheFileblockLockHoldsEverySlot) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // Only the fileblock lock is taken here, with no HeldSlot, yet stat has to report every slot as
  // held.
  BTLockFileBlock(fb);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  ExpectLines({}, {"station slots  every slot (the fileblock lock)",
                   "fileblock lock held by a station", "rebuild        none"});
}

TEST_F(StatLocks, ARebuildHoldsItsSavedFile) {
  // A saved file that nobody holds, as a rebuild that broke off could leave it, must not count as
  // a running rebuild.
  halbtest::WriteFile(dir / "USRSFIL.SAV", halbtest::ReadFile(dir / "USRSFIL.DAT"));
  ExpectLines({}, {"rebuild        none"});
  // What turns the answer to running is the hold on the saved file at the open mark's offset, not
  // the file's presence.
  HeldSlot rebuild(dir / "USRSFIL.SAV", kOpenMarkOffset);
  ASSERT_TRUE(rebuild.held());
  ExpectLines({}, {"rebuild        running"});
}

}  // namespace
}  // namespace isamtool_test
