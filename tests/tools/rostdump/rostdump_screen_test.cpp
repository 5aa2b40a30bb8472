// ROSTDUMP on a real 80 x 25 terminal (tmux on a private socket): the
// screen of a conversion, and the error box before and after its key.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/terminal.h"
#include "tests/tools/rostdump/legacy_fixture.h"

namespace {

// Three lines, so the counter ends at 3. On a terminal only that last digit remains visible, where
// captured output has every digit in a row.
const char kConfig[] =
    "TIMELIMIT=30\r\n"
    "USER=JOHN SMITH;SECRET;N;10;555-0100\r\n"
    "USER=MARY JONES;PW2;N;20;555-0200\r\n";

const std::string kRunCommand = halbtest::ShellQuoted(HALB_BIN_ROSTDUMP);

// The character takes three bytes in UTF-8, so the string is built by appending; std::string(n, c)
// repeats single bytes only.
std::string Bar(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\u2550";
  return s;
}

// The box rows 18 to 23 with the message on row 20, as the terminal shows
// them (rows without trailing blanks).
std::vector<std::string> Box(const std::string& message) {
  // The box is 69 columns wide inside: 20 + 28 + 21 in the title row, and two blanks plus 67 in
  // the message row. The padding counts bytes, so a message has to be plain ASCII and at most 67
  // characters long.
  const std::string side = "    \u2551";
  std::string line = message;
  line.resize(67, ' ');
  return {
      "    \u2554" + Bar(20) + " CORVENTA MAIL Access Error " + Bar(21) + "\u2557",
      side + std::string(69, ' ') + "\u2551",
      side + "  " + line + "\u2551",
      side + std::string(69, ' ') + "\u2551",
      side + std::string(69, ' ') + "\u2551",
      "    \u255A" + Bar(69) + "\u255D",
  };
}

// Rows count from 1 and both ends are included: 18 to 23 gives the six elements at indexes 17 to
// 22.
std::vector<std::string> Rows(const std::vector<std::string>& screen, int first, int last) {
  return std::vector<std::string>(screen.begin() + first - 1, screen.begin() + last);
}

// A header that states 60 instead of 67 brings up the box. The test then looks at the screen
// twice, before and after a key.
TEST(RostdumpScreen, ErrorBoxWaitsForAKeyAndStaysAfterIt) {
  HALB_SKIP_WITHOUT_TMUX();
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / "CORVENTA.CNF", kConfig);
  halbtest::WriteFile(dir / "CORVUSRS.DAT", legacy_fixture::Header(60, 60) + std::string(120, 'r'));
  halbtest::Terminal terminal(dir.Path(), kRunCommand);
  std::vector<std::string> before = terminal.WaitFor("Access Error");
  // Give a program that would not wait the time to end.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Read again after the pause, since the first screen may have been caught while the box was
  // still being drawn.
  before = terminal.Screen();
  EXPECT_EQ(before[0], "ROSTDUMP.EXE by Quendel");
  EXPECT_EQ(before[7], "Opening CORVENTA.CNF -- 3");
  EXPECT_EQ(Rows(before, 18, 23), Box("1003: Data File created with different record size"));
  EXPECT_EQ(before[23], "");
  // EXIT= shows up once the program has ended, so its absence means that the program is still
  // waiting for the key.
  for (const std::string& row : before) EXPECT_EQ(row.find("EXIT="), std::string::npos) << row;

  terminal.Keys("x");
  const std::vector<std::string> after = terminal.WaitFor("EXIT=");
  EXPECT_EQ(Rows(after, 1, 23), Rows(before, 1, 23));
  // Row 24 was cleared and the cursor left at its start.
  EXPECT_EQ(after[23], "EXIT=0");
}

// Records 1 and 3 are both converted, yet only caller 3 is visible: each echo starts at row 12 and
// overwrites the one before.
TEST(RostdumpScreen, ConversionShowsCountAndEchoAtTheirRows) {
  HALB_SKIP_WITHOUT_TMUX();
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / "CORVENTA.CNF", kConfig);
  halbtest::WriteFile(
      dir / "CORVUSRS.DAT",
      legacy_fixture::File({{.name = "JOHN SMITH", .date = "06-01-1991 14:05:33"},
                            {.name = "ANNA NOBODY", .date = "06-01-1991 14:05:33"},
                            {.name = "MARY JONES", .date = "12-31-1989 23:59:58"}}));
  halbtest::Terminal terminal(dir.Path(), kRunCommand);
  const std::vector<std::string> screen = terminal.WaitFor("EXIT=");
  const std::vector<std::string> expected = {
      "ROSTDUMP.EXE by Quendel",
      "",
      "This program converts the CORVUSRS.DAT caller database used up to",
      "and including CORVENTA Release 06/01/91h to the  CALLERS.LST text",
      "file compatible  with the  USRSFIL.DAT  caller  database  used in",
      "HALBERON releases.",
      "",
      "Opening CORVENTA.CNF -- 3",
      "",
      "Converting 3 Records",
      "",
      "BEGIN-CALLER-3",
      "   NAME                  [MARY JONES               ]",
      "   PASSWORD              [************]",
      "   SECURITY              [20   ]",
      "   DATEYEAR              [1989      ]",
      "   DATEMONTH             [12        ]",
      "   DATEDAY               [31        ]",
      "   DATEHOUR              [23        ]",
      "   DATEMIN               [59        ]",
      "   DATESEC               [58        ]",
      "END-CALLER",
      "EXIT=0",
      "",
      "",
  };
  // Compares all 25 rows, so stray output anywhere on the screen fails the test too.
  EXPECT_EQ(screen, expected);
}

}  // namespace
