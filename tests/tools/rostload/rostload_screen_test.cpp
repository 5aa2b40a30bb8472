// ROSTLOAD on a real 80 x 25 terminal (tmux on a private socket): the final
// screen, the report of a caller that cannot be stored, and the log that a
// run with an argument writes when its output is redirected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isam/isam.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/terminal.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/expected_output.h"

namespace rostload_test {
namespace {

using halbtest::Rows;
using halbtest::ShellQuoted;
using halbtest::Terminal;

// Quoted because Terminal takes a shell command line: the tests below append an argument or a
// redirection to it, or put shell commands in front.
const std::string kProgram = ShellQuoted(HALB_BIN_ROSTLOAD);

// The second caller leaves out SECURITY, ANSI and DATEYEAR, which the first one sets. Its expected
// echo holds 0, N and 0 there, so a value carried over from JOHN SMITH (10, Y, 1993) would fail
// the comparison.
std::string TwoCallers() {
  return Block({{"NAME", "JOHN SMITH"}, {"SECURITY", "10"}, {"ANSI", "Y"}, {"DATEYEAR", "1993"}}) +
         Block({{"NAME", "MARY JONES"}, {"DATEMONTH", "7"}});
}

// Rows 6 to 17: the echo of the last caller.
Rows EchoRows(const std::string& name, int block, int security, bool ansi, int year, int month) {
  // The values are padded to their field widths here, so name may have at most 25 characters,
  // security 5 and a date figure 10; with a longer one the unsigned subtraction wraps and the
  // string constructor throws. Security 10 gives "[10   ]".
  return {"BEGIN-CALLER-" + std::to_string(block),
          "   NAME                  [" + name + std::string(25 - name.size(), ' ') + "]",
          "   PASSWORD              [************]",
          "   SECURITY              [" + std::to_string(security) +
              std::string(5 - std::to_string(security).size(), ' ') + "]",
          std::string("   ANSI                  [") + (ansi ? "Y" : "N") + "]",
          "   DATEYEAR              [" + std::to_string(year) +
              std::string(10 - std::to_string(year).size(), ' ') + "]",
          "   DATEMONTH             [" + std::to_string(month) +
              std::string(10 - std::to_string(month).size(), ' ') + "]",
          "   DATEDAY               [0         ]",
          "   DATEHOUR              [0         ]",
          "   DATEMIN               [0         ]",
          "   DATESEC               [0         ]",
          "END-CALLER"};
}

// Builds all 25 rows: 5 at the top, the 12 of EchoRows, then 8 with belowEcho on row 18, the
// progress on row 19 and EXIT=0 on row 20. An echo of another length would shift the rest and miss
// the screen's height.
Rows FinalScreen(const Rows& echo, const std::string& belowEcho, int records) {
  Rows rows = {"ROSTLOAD.EXE by Quendel", "Compatible with [HALBERON Release 2.01]", "", "", ""};
  rows.insert(rows.end(), echo.begin(), echo.end());
  // The progress texts overwrite one another in place, so only the last one remains: key 6, with
  // read and written both equal to records.
  std::string progress = ProgressLine(6, records, records);
  progress.pop_back();
  rows.insert(rows.end(), {belowEcho, progress, "EXIT=0", "", "", "", "", ""});
  return rows;
}

TEST(RostloadScreen, FinalScreenShowsTheLastEchoAndTheLastProgress) {
  HALB_SKIP_WITHOUT_TMUX();
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / "CALLERS.LST", TwoCallers());
  Terminal terminal(dir.Path(), kProgram);
  EXPECT_EQ(terminal.WaitFor("EXIT="),
            FinalScreen(EchoRows("MARY JONES", 2, 0, false, 0, 7), "", 2));
}

// The shell ignores XFSZ before it starts the program, which inherits that. Otherwise the signal
// for passing the file size limit would end the program instead of letting the write fail and be
// reported.
TEST(RostloadScreen, CallerThatCannotBeStoredIsShownBelowTheEcho) {
  HALB_SKIP_WITHOUT_TMUX();
  halbtest::ScratchFolder dir;
  std::string list;
  // Two callers more than fit, so the last one is sure to be refused. The run still echoes caller
  // 60, rebuilds with the 58 stored records and ends with 0.
  for (int i = 1; i <= 60; ++i) list += Block({{"NAME", "CALLER " + std::to_string(i)}});
  halbtest::WriteFile(dir / "CALLERS.LST", list);
  // Files of at most 18 KB: the data file takes 58 callers.
  Terminal terminal(dir.Path(), "trap '' XFSZ; ulimit -f 18; " + kProgram);
  EXPECT_EQ(terminal.WaitFor("EXIT="),
            FinalScreen(EchoRows("CALLER 60", 60, 0, false, 0, 0),
                        "Caller 60 not stored: BTInsertRecord failed, IsamErrorNum = " +
                            std::to_string(IsamErrShortWrite) + "",
                        58));
}

TEST(RostloadScreen, WithAnArgumentTheRedirectedOutputIsTheLog) {
  HALB_SKIP_WITHOUT_TMUX();
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / "CALLERS.LST", TwoCallers());
  Terminal terminal(dir.Path(), kProgram + " - > log.txt");
  const Rows screen = terminal.WaitFor("EXIT=");
  // EXIT=0 on the top row shows that nothing of the run itself reached the terminal.
  EXPECT_EQ(screen[0], "EXIT=0");
  EXPECT_EQ(halbtest::ReadFile(dir / "log.txt"),
            Banner() +
                EchoText({.block = 1,
                          .name = "JOHN SMITH",
                          .security = 10,
                          .ansi = true,
                          .date = {1993, 0, 0, 0, 0, 0}}) +
                EchoText({.block = 2, .name = "MARY JONES", .date = {0, 7, 0, 0, 0, 0}}) + "\n\n" +
                RebuildProgress(2) + "\n");
}

TEST(RostloadScreen, WithoutAnArgumentTheTextGoesToTheTerminal) {
  HALB_SKIP_WITHOUT_TMUX();
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / "CALLERS.LST", TwoCallers());
  Terminal terminal(dir.Path(), kProgram + " > log.txt");
  EXPECT_EQ(terminal.WaitFor("EXIT="),
            FinalScreen(EchoRows("MARY JONES", 2, 0, false, 0, 7), "", 2));
  // The shell creates log.txt for the redirection, but it stays empty: without an argument the
  // redirection does not divert the text.
  EXPECT_EQ(halbtest::ReadFile(dir / "log.txt"), "");
}

}  // namespace
}  // namespace rostload_test
