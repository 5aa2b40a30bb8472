// Collected output: a redirected output gets it in blocks, with the same
// bytes, and gets all of it before a key is read and at every end of the
// program; a terminal gets every write at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/process.h"

namespace {

using namespace platform;

constexpr int kLines = 80;  // about 5,400 bytes: more than one block

std::string Line(int i) {
  return "Working on key --> 1   records read --> " + std::to_string(100000 + i) +
         "   written --> " + std::to_string(100000 + i);
}

std::string Expected(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += Line(i) + "\n";
  return text;
}

// Each write of the console arrives as one packet.
class CollectedOutputTest : public ::testing::Test {
 protected:
  void Attach(bool terminal) {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sockets_), 0);
    ConsoleAttach(sockets_[1], open("/dev/null", O_RDONLY), terminal, kModeMono);
  }
  void TearDown() override {
    ConsoleAttach(open("/dev/null", O_WRONLY), open("/dev/null", O_RDONLY), false, kModeColour);
    close(sockets_[0]);
    close(sockets_[1]);
  }
  std::vector<std::string> Packets() {
    std::vector<std::string> packets;
    char buf[65536];
    ssize_t n;
    while ((n = recv(sockets_[0], buf, sizeof buf, MSG_DONTWAIT)) > 0)
      packets.emplace_back(buf, static_cast<size_t>(n));
    return packets;
  }
  static std::string Joined(const std::vector<std::string>& packets) {
    std::string all;
    for (const std::string& p : packets) all += p;
    return all;
  }
  int sockets_[2] = {-1, -1};
};

TEST_F(CollectedOutputTest, ARedirectedOutputGetsBlocksOfTheSameBytes) {
  Attach(false);
  std::vector<std::string> packets;
  {
    const CollectedOutput collected;
    for (int i = 1; i <= kLines; ++i) {
      WriteLn(Line(i));
      GotoXY(1, 1);
    }
    packets = Packets();
    ASSERT_EQ(packets.size(), 1u);  // the first full block
    EXPECT_GE(packets[0].size(), 4096u);
    SendCollected();
    const std::vector<std::string> rest = Packets();
    ASSERT_EQ(rest.size(), 1u);
    packets.push_back(rest[0]);
    WriteLn("after");
    EXPECT_TRUE(Packets().empty());
  }
  packets.push_back(Joined(Packets()));  // the end sends the rest
  EXPECT_EQ(Joined(packets), Expected(kLines) + "after\n");
  WriteLn("not collected");
  EXPECT_EQ(Joined(Packets()), "not collected\n");
}

TEST_F(CollectedOutputTest, ATerminalGetsEveryWriteAtOnce) {
  Attach(true);
  const CollectedOutput collected;
  for (int i = 1; i <= 5; ++i) {
    WriteLn(Line(i));
    EXPECT_FALSE(Packets().empty()) << i;
  }
}

TEST_F(CollectedOutputTest, AQuestionSendsWhatCameBeforeIt) {
  Attach(false);
  const CollectedOutput collected;
  WriteLn(Line(1));
  Write("Try again? ");
  EXPECT_TRUE(Packets().empty());
  EXPECT_EQ(ReadKey(), kNoMoreKeys);
  EXPECT_EQ(Joined(Packets()), Line(1) + "\nTry again? ");
}

// A child whose collected output goes to a pipe ends in the way `end`
// says; the parent gets every byte written before the end.
struct EndCase {
  const char* name;
  void (*end)();
  bool bySignal;
};

std::string RunCollectingChild(const EndCase& c, int& status) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    ConsoleAttach(fds[1], open("/dev/null", O_RDONLY), false, kModeMono);
    CollectOutput();
    for (int i = 1; i <= kLines; ++i) WriteLn(Line(i));
    c.end();
    _exit(99);
  }
  close(fds[1]);
  std::string said;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) said.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  waitpid(pid, &status, 0);
  return said;
}

TEST(CollectedOutputEnds, EveryEndSendsTheCollectedOutput) {
  const EndCase cases[] = {
      {"Halt", [] { Halt(3); }, false},
      {"exit", [] { std::exit(4); }, false},
      {"SIGTERM", [] { raise(SIGTERM); }, true},
      {"SIGHUP", [] { raise(SIGHUP); }, true},
  };
  for (const EndCase& c : cases) {
    int status = 0;
    EXPECT_EQ(RunCollectingChild(c, status), Expected(kLines)) << c.name;
    EXPECT_EQ(WIFSIGNALED(status), c.bySignal) << c.name;
  }
}

}  // namespace
