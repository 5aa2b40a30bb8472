// CFGDUMP's final screen in a real 80 x 25 terminal: the banner, the
// "Opening" line with its counter on row 9, the echo on rows 12 to 19 and
// where the cursor is left.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tmux.h"
#include "tests/tools/cfgdump/cfgdump_expected.h"

namespace {

using halbtest::Entry;
using Rows = std::vector<std::string>;

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// One program run in a detached tmux session of 80 x 25 on a private
// server (its socket in a scratch folder), which is killed at the end.
class Terminal {
 public:
  Terminal(const std::string& program, const std::filesystem::path& dir) {
    socket_ = control_.File("tmux.socket");
    rcFile_ = control_.File("rc");
    // The shell keeps the pane open after the program so that its last
    // screen can be read; it writes the exit code to a file, not the screen.
    const std::string inPane = program + "; echo $? > " + rcFile_ + "; exec sleep 600";
    std::system((Tmux() + " -f /dev/null new-session -d -s halb -x 80 -y 25 -c " + dir.string() +
                 " '" + inPane + "'")
                    .c_str());
  }
  ~Terminal() { std::system((Tmux() + " kill-server 2>/dev/null").c_str()); }

  // The exit code, once the program has ended; -1 when it does not end.
  int WaitForExit() {
    for (int i = 0; i < 3000; ++i) {
      const std::string rc = halbtest::ReadFile(rcFile_);
      if (!rc.empty() && rc.back() == '\n') return std::stoi(rc);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  // The 25 rows without trailing blanks. The terminal may still be drawing
  // what the program wrote last, so wait a little for the expected screen.
  Rows Screen(const Rows& expected) {
    Rows rows;
    for (int i = 0; i < 100; ++i) {
      rows = Capture();
      if (rows == expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return rows;
  }

  // Column and row of the cursor, 1-based.
  std::pair<int, int> Cursor() {
    std::istringstream in(Output(Tmux() + " display-message -p -t halb '#{cursor_x} #{cursor_y}'"));
    int x = -1, y = -1;
    in >> x >> y;
    return {x + 1, y + 1};
  }

 private:
  std::string Tmux() const { return "tmux -S " + socket_; }
  Rows Capture() {
    std::istringstream in(Output(Tmux() + " capture-pane -p -t halb"));
    Rows rows;
    for (std::string line; std::getline(in, line);) {
      line.erase(line.find_last_not_of(' ') + 1);
      rows.push_back(line);
    }
    return rows;
  }

  halbtest::ScratchFolder control_;
  std::string socket_, rcFile_;
};

std::string Show(const Rows& rows) {
  std::string text;
  for (size_t i = 0; i < rows.size(); ++i) text += std::to_string(i + 1) + "|" + rows[i] + "\n";
  return text;
}

class CfgdumpScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { HALB_SKIP_WITHOUT_TMUX(); }
  halbtest::ScratchFolder dir_;
};

TEST_F(CfgdumpScreenTest, FinalScreenShowsTheLastEntry) {
  // Entries of different lengths, so that a badly overwritten echo shows.
  dir_.Write(
      "CORVENTA.CNF",
      "TIMELIMIT=30\r\nUSER=A Long Name Of Many Words;password1;Y;-1234;555-123-4567 ext 89\r\n"
      "; note\r\nUSER=Bo;pw;n;7;12\r\nOTHER=1\r\n");
  Terminal terminal(HALB_BIN_CFGDUMP, dir_.Path());
  ASSERT_EQ(terminal.WaitForExit(), 0);
  const Rows expected = halbtest::ScreenFor(
      5, {{"A LONG NAME OF MANY WORDS", "PASSWORD1", true, -1234, "555-123-4567 EXT 89"},
          {"BO", "PW", false, 7, "12"}});
  const Rows screen = terminal.Screen(expected);
  EXPECT_EQ(screen, expected) << "got:\n" << Show(screen) << "expected:\n" << Show(expected);
  EXPECT_EQ(screen.at(8), "Opening CORVENTA.CNF -- 5") << "the counter stands at column 25";
  EXPECT_EQ(screen.at(13), "   PASSWORD              [************]");
  EXPECT_EQ(screen.at(18), "END-CALLER");
  EXPECT_EQ(terminal.Cursor(), std::make_pair(11, 19)) << "the cursor is behind END-CALLER";
}

TEST_F(CfgdumpScreenTest, CounterShowsTheNumberOfTheLastLine) {
  std::string config;
  for (int i = 0; i < 120; ++i) config += "SETTING" + std::to_string(i) + "=x\r\n";
  config += "USER=Zed;zz;y;255;0";
  dir_.Write("CORVENTA.CNF", config);
  Terminal terminal(HALB_BIN_CFGDUMP, dir_.Path());
  ASSERT_EQ(terminal.WaitForExit(), 0);
  const Rows expected = halbtest::ScreenFor(121, {{"ZED", "ZZ", true, 255, "0"}});
  const Rows screen = terminal.Screen(expected);
  EXPECT_EQ(screen, expected) << "got:\n" << Show(screen) << "expected:\n" << Show(expected);
  EXPECT_EQ(terminal.Cursor(), std::make_pair(11, 19));
}

TEST_F(CfgdumpScreenTest, WithoutEntriesTheScreenEndsAfterTheOpeningLine) {
  dir_.Write("CORVENTA.CNF", "TIMELIMIT=30\r\n");
  Terminal terminal(HALB_BIN_CFGDUMP, dir_.Path());
  ASSERT_EQ(terminal.WaitForExit(), 0);
  const Rows expected = halbtest::ScreenFor(1, {});
  const Rows screen = terminal.Screen(expected);
  EXPECT_EQ(screen, expected) << "got:\n" << Show(screen) << "expected:\n" << Show(expected);
  EXPECT_EQ(terminal.Cursor(), std::make_pair(1, 11));
}

TEST_F(CfgdumpScreenTest, MissingConfigLeavesOnlyItsMessage) {
  Terminal terminal(HALB_BIN_CFGDUMP, dir_.Path());
  ASSERT_EQ(terminal.WaitForExit(), 1);
  Rows expected(25);
  expected[0] = "CORVENTA.CNF not Found! - aborting.";
  const Rows screen = terminal.Screen(expected);
  EXPECT_EQ(screen, expected) << "got:\n" << Show(screen);
  EXPECT_EQ(terminal.Cursor(), std::make_pair(1, 2));
}

TEST_F(CfgdumpScreenTest, ListCreateErrorBelowTheOpeningLine) {
  dir_.Write("CORVENTA.CNF", "USER=A\r\nUSER=B\r\n");
  std::filesystem::create_directory(dir_.File("CALLERS.LST"));
  Terminal terminal(HALB_BIN_CFGDUMP, dir_.Path());
  ASSERT_EQ(terminal.WaitForExit(), 1);
  Rows expected = halbtest::ScreenFor(2, {});
  expected[9] = "Error Creating CALLERS.LST";
  const Rows screen = terminal.Screen(expected);
  EXPECT_EQ(screen, expected) << "got:\n" << Show(screen);
  EXPECT_EQ(terminal.Cursor(), std::make_pair(1, 12));
}

}  // namespace
