// The help pages: as a redirected stream, ended by keys on standard input,
// and on a real 80 x 25 terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tmux.h"
#include "tests/tools/halb_api/halb_api_fixture.h"

namespace halb_api_test {
namespace {

const std::string kHelpFixture =
    std::string(HALB_SOURCE_DIR) + "/tests/tools/halb_api/fixtures/help.txt";

// The six pages of the fixture, each from its title line on.
std::vector<std::string> HelpPages() {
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

std::string FirstPages(size_t count) {
  std::string text;
  const std::vector<std::string> pages = HelpPages();
  for (size_t i = 0; i < count; ++i) text += pages.at(i);
  return text;
}

class HelpTest : public HalbApiFixture, public testing::Test {};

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
  size_t pagesShown;
};

void PrintTo(const KeysCase& c, std::ostream* os) {
  *os << c.name;
}

class HelpKeysTest : public HalbApiFixture, public testing::TestWithParam<KeysCase> {};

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

// A private tmux server with one 80 x 25 window running HALB_API; the exit
// code goes to a file, and the window stays open after the program ends.
class Terminal {
 public:
  Terminal(const std::string& program, const std::string& folder, const std::string& rcFile)
      : socket_("halb_api_test_" + std::to_string(getpid())) {
    const std::string command =
        "cd " + folder + " && " + program + "; echo $? > " + rcFile + "; sleep 600";
    Tmux("new-session -d -x 80 -y 25 '" + command + "'");
  }
  ~Terminal() { Tmux("kill-server"); }

  std::string Screen() const {
    const std::string file = "/tmp/" + socket_ + ".screen";
    Tmux("capture-pane -p > " + file);
    const std::string screen = halbtest::ReadFile(file);
    std::remove(file.c_str());
    return screen;
  }
  void Keys(const std::string& keys) const { Tmux("send-keys -l '" + keys + "'"); }

  // Waits until the screen holds `text`; a generous bound only keeps a
  // broken program from hanging the suite.
  bool WaitFor(const std::string& text) const {
    for (int tries = 0; tries < 200; ++tries) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  int Tmux(const std::string& arguments) const {
    return std::system(("tmux -L " + socket_ + " -f /dev/null " + arguments).c_str());
  }
  std::string socket_;
};

std::string WaitForExitCode(const std::string& rcFile) {
  for (int tries = 0; tries < 200; ++tries) {
    const std::string rc = halbtest::ReadFile(rcFile);
    if (!rc.empty() && rc.back() == '\n') return rc.substr(0, rc.size() - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return "(no exit)";
}

std::string FirstLine(const std::string& screen) {
  return screen.substr(0, screen.find('\n'));
}

TEST_F(HelpTest, TerminalXOnFirstPageEndsWithoutSecondPage) {
  HALB_SKIP_WITHOUT_TMUX();
  const std::string rcFile = elsewhere / "rc";
  Terminal terminal(program, elsewhere.Path(), rcFile);
  ASSERT_TRUE(terminal.WaitFor("DOS command line.")) << terminal.Screen();
  EXPECT_EQ(FirstLine(terminal.Screen()), "HALB_API.EXE (Ver 12.4) by Quendel");
  terminal.Keys("x");
  EXPECT_EQ(WaitForExitCode(rcFile), "1");
  const std::string screen = terminal.Screen();
  EXPECT_NE(screen.find("Compatible with [HALBERON Release 2.01]"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("(Ver 12.3)"), std::string::npos) << screen;
}

TEST_F(HelpTest, TerminalKeyShowsNextPageOnClearedScreen) {
  HALB_SKIP_WITHOUT_TMUX();
  const std::string rcFile = elsewhere / "rc";
  Terminal terminal(program, elsewhere.Path(), rcFile);
  ASSERT_TRUE(terminal.WaitFor("DOS command line.")) << terminal.Screen();
  terminal.Keys(" ");
  ASSERT_TRUE(terminal.WaitFor("news1.g01 news2.g01")) << terminal.Screen();
  const std::string screen = terminal.Screen();
  EXPECT_EQ(FirstLine(screen), "HALB_API.EXE (Ver 12.3) by Quendel");
  EXPECT_EQ(screen.find("Compatible with"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("DOS command line."), std::string::npos) << screen;
  terminal.Keys("Q");
  EXPECT_EQ(WaitForExitCode(rcFile), "1");
}

}  // namespace
}  // namespace halb_api_test
