// POSTLOAD's busy question, with the message database shared between
// stations (network type 2). Another station in the middle of a reading
// operation holds its own slot of the DIA file's station table, which lies
// inside the fileblock lock: POSTLOAD opens the fileblock but cannot lock
// it until that station lets go.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/other_station.h"
#include "tests/tools/postload/expected_output.h"
#include "tests/tools/postload/message_files.h"
#include "tests/tools/postload/postload_child.h"

namespace postload_test {
namespace {

using importer_test::HeldSlot;
using importer_test::kOtherStation;
using importer_test::kStationOne;

// Station slots start at offset 3; a slot of the two message keys is 1 byte.
constexpr off_t kOtherStationSlot = 3 + kOtherStation * 1;

const std::string kQuestion = "The Message file is temporarily busy. Try again? ";

class PostloadBusy : public importer_test::OtherStationTest {
 protected:
  void SetUp() override {
    OtherStationTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    halbtest::WriteFile(dir / "MESSAGES.LST", Numbered(1, "ONE", "01-01-1993"));
    ASSERT_EQ(RunPostload(dir.Path()).exitCode, 0);
    ASSERT_NO_FATAL_FAILURE(OpenAsOtherStation(dir / "MAILFIL.DAT"));
    halbtest::WriteFile(dir / "MESSAGES.LST", Numbered(2, "TWO", "01-02-1993"));
  }

  halbtest::ScratchFolder dir;
};

// The question follows an empty line; the answer N ends the run as asked.
TEST_F(PostloadBusy, AnswerNEndsTheRunWithExitCodeZero) {
  HeldSlot slot(dir / "MAILFIL.DIA", kOtherStationSlot);
  ASSERT_TRUE(slot.held());
  ProgramChild child({.program = HALB_BIN_POSTLOAD, .folder = dir.Path(), .env = kStationOne});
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
  HeldSlot slot(dir / "MAILFIL.DIA", kOtherStationSlot);
  ASSERT_TRUE(slot.held());
  ProgramChild child({.program = HALB_BIN_POSTLOAD, .folder = dir.Path(), .env = kStationOne});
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
