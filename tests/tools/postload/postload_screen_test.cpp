// POSTLOAD on a real 80 x 25 terminal (tmux on a private socket): the final
// screen, its colour (yellow in a colour mode, bright white otherwise), the
// report of a message that cannot be stored, and two rebuilds in one run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "isam/isam.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/terminal.h"
#include "tests/tools/postload/expected_output.h"
#include "tests/tools/postload/message_files.h"

namespace postload_test {
namespace {

using halbtest::Rows;
using halbtest::ShellQuoted;
using halbtest::Terminal;

// How the terminal shows a character: its foreground colour (the SGR
// number, 39 the default) and whether it is bold (bright).
struct Look {
  int foreground = 39;
  bool bold = false;
  bool operator==(const Look&) const = default;
};

void ApplySgr(const std::string& parameters, Look& look) {
  std::vector<int> numbers;
  std::istringstream in(parameters);
  for (std::string part; std::getline(in, part, ';');) numbers.push_back(std::atoi(part.c_str()));
  if (numbers.empty()) numbers.push_back(0);
  for (size_t i = 0; i < numbers.size(); ++i) {
    const int n = numbers[i];
    if (n == 0) {
      look = Look{};
    } else if (n == 1) {
      look.bold = true;
    } else if (n == 22) {
      look.bold = false;
    } else if ((n >= 30 && n <= 37) || n == 39 || (n >= 90 && n <= 97)) {
      look.foreground = n;
    } else if (n == 38 || n == 48) {
      i += (i + 1 < numbers.size() && numbers[i + 1] == 5) ? 2 : 4;  // an extended colour
    }
  }
}

// The look of every character other than a blank on rows 1 to `lastRow`
// that differs from `expected`, as "row:column"; empty when all match.
std::string CharactersNotIn(const Rows& rows, int lastRow, const Look& expected) {
  std::string wrong;
  Look look;  // the sequences carry over from row to row
  for (int r = 0; r < lastRow; ++r) {
    const std::string& row = rows[static_cast<size_t>(r)];
    int column = 0;
    for (size_t i = 0; i < row.size(); ++i) {
      if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
        const size_t end = row.find('m', i);
        if (end == std::string::npos) break;
        ApplySgr(row.substr(i + 2, end - i - 2), look);
        i = end;
        continue;
      }
      ++column;
      if (row[i] != ' ' && !(look == expected))
        wrong += std::to_string(r + 1) + ":" + std::to_string(column) + " ";
    }
  }
  return wrong;
}

const std::string kProgram = ShellQuoted(HALB_BIN_POSTLOAD);
const Look kBrightYellow{.foreground = 93, .bold = false};
const Look kBrightWhite{.foreground = 39, .bold = true};

std::string TwoMessages() {
  return Block({.tags = {{"MSGNBR", "12"},
                         {"TO-NAME", "All"},
                         {"FROM-NAME", "Sysop"},
                         {"SUBJECT", "Welcome"},
                         {"DATESTR", "05-07-1993 13:45:09"}},
                .body = {"Hello."},
                .heading = "BEGIN-MESSAGE-1"}) +
         Block({.tags = {{"MSGNBR", "13"},
                         {"TO-NAME", "Sysop"},
                         {"FROM-NAME", "John Smith"},
                         {"SUBJECT", "Re: Welcome"},
                         {"DATEYEAR", "1993"},
                         {"DATEMONTH", "5"},
                         {"DATEDAY", "8"}},
                .heading = "BEGIN-MESSAGE-2"});
}

// Rows 6 to 17: the echo of a message, without trailing blanks.
Rows EchoRows(const Echo& echo) {
  Rows rows;
  std::istringstream in(EchoText(echo));
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

const Rows kBanner = {"POSTLOAD.EXE by Quendel", "Compatible with [HALBERON Release 2.01]", "", "",
                      ""};

// The banner, the echo, two rows, then the copy's last progress and below
// it the last of the key phases.
Rows FinalScreen(const Echo& echo, const std::string& belowEcho, int records) {
  Rows rows = kBanner;
  const Rows echoRows = EchoRows(echo);
  rows.insert(rows.end(), echoRows.begin(), echoRows.end());
  rows.insert(rows.end(), {belowEcho, "", Progress(0, records, records),
                           Progress(2, records, records), "EXIT=0", "", "", ""});
  return rows;
}

const Echo kSecondEcho = {.heading = "BEGIN-MESSAGE-2",
                          .number = 13,
                          .to = "SYSOP",
                          .from = "JOHN SMITH",
                          .subject = "RE: WELCOME",
                          .date = {1993, 5, 8, 0, 0, 0}};

TEST(PostloadScreen, FinalScreenInYellowInAColourMode) {
  HALB_SKIP_WITHOUT_TMUX();
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / "MESSAGES.LST", TwoMessages());
  Terminal terminal(dir.Path(), "env -u NO_COLOR " + kProgram);
  EXPECT_EQ(terminal.WaitFor("EXIT="), FinalScreen(kSecondEcho, "", 2));
  EXPECT_EQ(CharactersNotIn(terminal.Screen(true), 21, kBrightYellow), "");
}

TEST(PostloadScreen, FinalScreenInBrightWhiteInAMonochromeMode) {
  HALB_SKIP_WITHOUT_TMUX();
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / "MESSAGES.LST", TwoMessages());
  Terminal terminal(dir.Path(), "NO_COLOR=1 " + kProgram);
  EXPECT_EQ(terminal.WaitFor("EXIT="), FinalScreen(kSecondEcho, "", 2));
  EXPECT_EQ(CharactersNotIn(terminal.Screen(true), 21, kBrightWhite), "");
}

TEST(PostloadScreen, MessageThatCannotBeStoredIsShownBelowTheEcho) {
  HALB_SKIP_WITHOUT_TMUX();
  halbtest::ScratchFolder dir;
  std::string list;
  for (int i = 1; i <= 10; ++i) list += Numbered(i, "M " + std::to_string(i));
  halbtest::WriteFile(dir / "MESSAGES.LST", list);
  // Files of at most 20 KB: the data file takes 8 messages. Without dates
  // all share one date key, so the rebuild keeps only the first.
  Terminal terminal(dir.Path(), "trap '' XFSZ; ulimit -f 20; " + kProgram);
  Rows expected = FinalScreen({.number = 10, .subject = "M 10"},
                              "Message 10 not stored: BTInsertRecord failed, IsamErrorNum = " +
                                  std::to_string(IsamErrShortWrite) + "",
                              8);
  expected[20] = Progress(2, 8, 1);
  EXPECT_EQ(terminal.WaitFor("EXIT="), expected);
}

// The second rebuild of the run gets no empty line before its key phases:
// they overwrite the copy's progress on the same row.
TEST(PostloadScreen, OnlyTheFirstRebuildOfARunMovesItsKeyPhasesDown) {
  HALB_SKIP_WITHOUT_TMUX();
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / "MESSAGES.LST", Numbered(1, "ONE", "01-01-1993"));
  {
    Terminal first(dir.Path(), kProgram);
    first.WaitFor("EXIT=");
  }
  std::remove((dir / "MAILFIL.IX").c_str());
  halbtest::WriteFile(dir / "MESSAGES.LST", Numbered(2, "TWO", "01-02-1993"));
  Terminal terminal(dir.Path(), kProgram);
  Rows expected = {kBanner[0], kBanner[1], kBanner[2], Progress(0, 1, 1), Progress(2, 1, 1)};
  const Rows echo = EchoRows({.number = 2, .subject = "TWO", .date = {1993, 1, 2, 0, 0, 0}});
  expected.insert(expected.end(), echo.begin(), echo.end());
  expected.insert(expected.end(), {"", "", Progress(2, 2, 2), "EXIT=0", "", "", "", ""});
  EXPECT_EQ(terminal.WaitFor("EXIT="), expected);
}

}  // namespace
}  // namespace postload_test
