// The help pages: as a redirected stream, ended by keys on standard input,
// and on a real 80 x 25 terminal.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/terminal.h"
#include "tests/tools/halb_api/halb_api_fixture.h"

namespace halb_api_test {
namespace {

const std::string kHelpFixture =
    std::string(HALB_SOURCE_DIR) + "/tests/tools/halb_api/fixtures/help.txt";

// The six pages of the fixture, each from its title line on.
std::vector<std::string> HelpPages() {
  // Splits at titles that open a line. The search text begins with the newline before the title,
  // so the title at `start` itself is not found again and each pass moves on. `next + 1` leaves
  // that newline with the page it ends, so the pages joined in order give back the fixture byte
  // for byte.
  const std::string help = halbtest::ReadFile(kHelpFixture);
  std::vector<std::string> pages;
  size_t start = 0;
  while (start < help.size()) {
    const size_t next = help.find("\nHALB_API.EXE (Ver ", start);
    const size_t end = next == std::string::npos ? help.size() : next + 1;
    pages.push_back(help.substr(start, end - start));
    start = end;
  }
  return pages;
}

// `at` throws when the fixture holds fewer than `count` pages, so a damaged fixture fails the test
// instead of quietly shortening the expected text.
std::string FirstPages(size_t count) {
  std::string text;
  const std::vector<std::string> pages = HelpPages();
  for (size_t i = 0; i < count; ++i) text += pages.at(i);
  return text;
}

class HelpTest : public HalbApiFixture, public testing::Test {};

// Help ends with exit code 1, not 0. It runs here without a request file and must not leave one
// behind beside the program.
TEST_F(HelpTest, RedirectedRunWritesAllPages) {
  const RunResult run = RunWith({});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, halbtest::ReadFile(kHelpFixture));
  EXPECT_FALSE(halbtest::FileExists(requestFile));
  ExpectNothingElsewhere();
}

struct KeysCase {
  const char* name;
  std::string keys;
  // Pages written by the time the run ends, counted from the first.
  size_t pagesShown;
};

// GoogleTest finds this by its name and the argument's type, and prints the case name in a failure
// instead of the struct's raw bytes.
void PrintTo(const KeysCase& c, std::ostream* os) {
  *os << c.name;
}

class HelpKeysTest : public HalbApiFixture, public testing::TestWithParam<KeysCase> {};

// A key other than Q or X brings the next page: with "1yQ" the 1 shows page 2, the y page 3, and Q
// ends there, so three pages. In "abcdeq" five keys reach page 6 and the q is not needed. With
// "ab" the input ends on page 3 and the remaining pages follow without waiting.
TEST_P(HelpKeysTest, QOrXEndsAtOnce) {
  const RunResult run = RunWith({}, GetParam().keys);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, FirstPages(GetParam().pagesShown));
}

INSTANTIATE_TEST_SUITE_P(HalbApi, HelpKeysTest,
                         testing::Values(KeysCase{"LowerQ", "q", 1}, KeysCase{"UpperQ", "Q", 1},
                                         KeysCase{"LowerX", "x", 1}, KeysCase{"UpperX", "X", 1},
                                         KeysCase{"QOnThird", "1yQ", 3},
                                         KeysCase{"XAfterBlankAndReturn", " \rx", 3},
                                         KeysCase{"QOnFifth", "abcdq", 5},
                                         KeysCase{"LastPageWaitsForNothing", "abcdeq", 6},
                                         KeysCase{"InputEndsEarly", "ab", 6}),
                         [](const testing::TestParamInfo<KeysCase>& info) {
                           return std::string(info.param.name);
                         });

// HALB_API on a terminal whose screen stays as the program left it.
halbtest::Terminal StartOnTerminal(const std::string& program, const std::string& folder) {
  return halbtest::Terminal(folder, halbtest::ShellQuoted(program), {.exitLine = false});
}

// The screen as one text, a line a row.
std::string Text(const halbtest::Rows& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

TEST_F(HelpTest, TerminalXOnFirstPageEndsWithoutSecondPage) {
  HALB_SKIP_WITHOUT_TMUX();
  halbtest::Terminal terminal = StartOnTerminal(program, elsewhere.Path());
  const halbtest::Rows first = terminal.WaitFor("DOS command line.");
  // Leaves the test if a failure is recorded by now, since the row check and the key below make
  // sense with the first page on the screen.
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(first.at(0), "HALB_API.EXE (Ver 12.4) by Quendel");
  terminal.Keys("x");
  EXPECT_EQ(terminal.WaitForExit(), 1);
  const std::string screen = Text(terminal.Screen());
  // Text of the first page is still there after the exit, while "(Ver 12.3)", the title of the
  // second page, must not have appeared.
  EXPECT_NE(screen.find("Compatible with [HALBERON Release 2.01]"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("(Ver 12.3)"), std::string::npos) << screen;
}

TEST_F(HelpTest, TerminalKeyShowsNextPageOnClearedScreen) {
  HALB_SKIP_WITHOUT_TMUX();
  halbtest::Terminal terminal = StartOnTerminal(program, elsewhere.Path());
  terminal.WaitFor("DOS command line.");
  ASSERT_FALSE(HasFailure());
  terminal.Keys(" ");
  const halbtest::Rows rows = terminal.WaitFor("news1.g01 news2.g01");
  ASSERT_FALSE(HasFailure());
  const std::string screen = Text(rows);
  // The new title in the top row and no text left from the first page show that the screen was
  // cleared and not scrolled.
  EXPECT_EQ(rows.at(0), "HALB_API.EXE (Ver 12.3) by Quendel");
  EXPECT_EQ(screen.find("Compatible with"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("DOS command line."), std::string::npos) << screen;
  terminal.Keys("Q");
  EXPECT_EQ(terminal.WaitForExit(), 1);
}

}  // namespace
}  // namespace halb_api_test
