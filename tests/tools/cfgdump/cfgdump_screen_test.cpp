// CFGDUMP's final screen in a real 80 x 25 terminal: the banner, the
// "Opening" line with its counter on row 9, the echo on rows 12 to 19 and
// where the cursor is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tests/support/terminal.h"
#include "tests/tools/cfgdump/cfgdump_expected.h"

namespace {

using halbtest::Entry;
using halbtest::Rows;
using halbtest::ShowRows;

// CFGDUMP in a terminal whose screen stays as the program left it.
class Terminal : public halbtest::Terminal {
 public:
  // The exit line is turned off because "EXIT=" on the screen would spoil the comparison of all 25
  // rows. The program's path is quoted as the terminal takes its command as shell text.
  explicit Terminal(const std::string& dir)
      : halbtest::Terminal(dir, halbtest::ShellQuoted(HALB_BIN_CFGDUMP), {.exitLine = false}) {}
};

class CfgdumpScreenTest : public ::testing::Test {
 protected:
  // A skip in SetUp keeps gtest from running the test body, so no test here starts a terminal
  // without tmux.
  void SetUp() override { HALB_SKIP_WITHOUT_TMUX(); }
  halbtest::ScratchFolder dir_;
};

TEST_F(CfgdumpScreenTest, FinalScreenShowsTheLastEntry) {
  // Entries of different lengths, so that a badly overwritten echo shows.
  dir_.Write(
      "CORVENTA.CNF",
      "TIMELIMIT=30\r\nUSER=A Long Name Of Many Words;password1;Y;-1234;555-123-4567 ext 89\r\n"
      "; note\r\nUSER=Bo;pw;n;7;12\r\nOTHER=1\r\n");
  // The constructor starts the program at once, so the configuration has to be in the folder
  // before this line.
  Terminal terminal(dir_.Path());
  ASSERT_EQ(terminal.WaitForExit(), 0);
  // ScreenFor draws only the last entry; the long first one is passed to show that nothing of it
  // may remain under the shorter "BO" echo.
  const Rows expected = halbtest::ScreenFor(
      5, {{"A LONG NAME OF MANY WORDS", "PASSWORD1", true, -1234, "555-123-4567 EXT 89"},
          {"BO", "PW", false, 7, "12"}});
  const Rows screen = terminal.WaitForScreen(expected);
  EXPECT_EQ(screen, expected) << "got:\n"
                              << ShowRows(screen) << "expected:\n"
                              << ShowRows(expected);
  // Indexes count from 0, so 8 is row 9. "Opening CORVENTA.CNF -- " is 24 characters long, which
  // puts the counter at column 25.
  EXPECT_EQ(screen.at(8), "Opening CORVENTA.CNF -- 5") << "the counter stands at column 25";
  EXPECT_EQ(screen.at(13), "   PASSWORD              [************]");
  EXPECT_EQ(screen.at(18), "END-CALLER");
  // END-CALLER fills columns 1 to 10 of row 19 and has no line end, which leaves the cursor at
  // column 11.
  EXPECT_EQ(terminal.Cursor(), std::make_pair(11, 19)) << "the cursor is behind END-CALLER";
}

TEST_F(CfgdumpScreenTest, CounterShowsTheNumberOfTheLastLine) {
  std::string config;
  // 120 settings and the USER= line make 121 lines. The counter passes from one to three digits,
  // and each number has to replace the one before it, unlike in the redirected stream, where they
  // are strung together.
  for (int i = 0; i < 120; ++i) config += "SETTING" + std::to_string(i) + "=x\r\n";
  config += "USER=Zed;zz;y;255;0";
  dir_.Write("CORVENTA.CNF", config);
  Terminal terminal(dir_.Path());
  ASSERT_EQ(terminal.WaitForExit(), 0);
  const Rows expected = halbtest::ScreenFor(121, {{"ZED", "ZZ", true, 255, "0"}});
  const Rows screen = terminal.WaitForScreen(expected);
  EXPECT_EQ(screen, expected) << "got:\n"
                              << ShowRows(screen) << "expected:\n"
                              << ShowRows(expected);
  EXPECT_EQ(terminal.Cursor(), std::make_pair(11, 19));
}

TEST_F(CfgdumpScreenTest, WithoutEntriesTheScreenEndsAfterTheOpeningLine) {
  dir_.Write("CORVENTA.CNF", "TIMELIMIT=30\r\n");
  Terminal terminal(dir_.Path());
  ASSERT_EQ(terminal.WaitForExit(), 0);
  const Rows expected = halbtest::ScreenFor(1, {});
  const Rows screen = terminal.WaitForScreen(expected);
  EXPECT_EQ(screen, expected) << "got:\n"
                              << ShowRows(screen) << "expected:\n"
                              << ShowRows(expected);
  // The opening line is on row 9, and the cursor ends two rows below it at the left edge, where an
  // echo would otherwise follow a row further down.
  EXPECT_EQ(terminal.Cursor(), std::make_pair(1, 11));
}

TEST_F(CfgdumpScreenTest, MissingConfigLeavesOnlyItsMessage) {
  Terminal terminal(dir_.Path());
  ASSERT_EQ(terminal.WaitForExit(), 1);
  // All other rows are expected empty: on a terminal the banner is gone when the message appears,
  // whereas the redirected stream keeps both.
  Rows expected(25);
  expected[0] = "CORVENTA.CNF not Found! - aborting.";
  const Rows screen = terminal.WaitForScreen(expected);
  EXPECT_EQ(screen, expected) << "got:\n" << ShowRows(screen);
  EXPECT_EQ(terminal.Cursor(), std::make_pair(1, 2));
}

TEST_F(CfgdumpScreenTest, ListCreateErrorBelowTheOpeningLine) {
  dir_.Write("CORVENTA.CNF", "USER=A\r\nUSER=B\r\n");
  std::filesystem::create_directory(dir_.File("CALLERS.LST"));
  Terminal terminal(dir_.Path());
  ASSERT_EQ(terminal.WaitForExit(), 1);
  // Starts from the screen of a run without entries, as the failure comes after both lines are
  // counted but before any echo.
  Rows expected = halbtest::ScreenFor(2, {});
  // Row 10, directly under the opening line. The cursor then stands on row 12, with one empty row
  // between.
  expected[9] = "Error Creating CALLERS.LST";
  const Rows screen = terminal.WaitForScreen(expected);
  EXPECT_EQ(screen, expected) << "got:\n" << ShowRows(screen);
  EXPECT_EQ(terminal.Cursor(), std::make_pair(1, 12));
}

}  // namespace
