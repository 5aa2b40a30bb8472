// What the console sends to a real terminal, by the terminal's kind: a
// terminal that can address the cursor gets the drawn screen, one that
// cannot (TERM=dumb) the plain text of a redirected output. The program
// runs on a pseudo-terminal that is its controlling terminal, as a
// program started from a shell has one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "tests/support/child_entry.h"

namespace {

// A screen written as the programs write theirs: cleared, then text at a
// position and a line below it.
HALB_CHILD_ENTRY(DrawAScreen) {
  platform::ClrScr();
  platform::GotoXY(10, 5);
  platform::Write("placed");
  platform::WriteLn();
  platform::WriteLn("next");
}

// Starts this program at DrawAScreen with `term` on a new pseudo-terminal
// and gives every byte it sent there; "" when the run did not end.
std::string OutputOnTerminal(const std::string& term) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "";
  const std::string slave = ptsname(master);
  const std::string self = halbtest::SelfPath();
  const std::string entry = halbtest::ChildEntrySetting("DrawAScreen");
  const pid_t pid = fork();
  if (pid == 0) {
    // A new session's first terminal opened becomes its controlling one.
    setsid();
    const int fd = open(slave.c_str(), O_RDWR);
    if (fd < 0) _exit(126);
    for (int std = 0; std <= 2; ++std) dup2(fd, std);
    setenv("TERM", term.c_str(), 1);
    putenv(const_cast<char*>(entry.c_str()));
    execl(self.c_str(), self.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string out;
  char buf[4096];
  pollfd p{master, POLLIN, 0};
  // Reading ends with an error once the program has closed the terminal.
  while (poll(&p, 1, 20000) > 0) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "";
}

TEST(TerminalKind, OnlyATerminalThatAddressesTheCursorGetsTheDrawnScreen) {
  const struct {
    const char* term;
    bool drawn;
  } cases[] = {{"dumb", false}, {"xterm", true}, {"vt100", true}};
  for (const auto& c : cases) {
    const std::string out = OutputOnTerminal(c.term);
    ASSERT_NE(out, "") << c.term << ": the program did not end";
    if (c.drawn) {
      EXPECT_NE(out.find("\x1b[5;10H"), std::string::npos) << c.term << ": " << out;
      EXPECT_NE(out.find("placed"), std::string::npos) << c.term;
    } else {
      // The terminal's own line discipline turns each line end into CR LF.
      EXPECT_EQ(out, "placed\r\nnext\r\n") << c.term;
    }
  }
}

}  // namespace
