/*
 * Drives the console through pipes or a socket and checks three things: the screen it keeps in
 * memory, the bytes it sends out, and the keys it takes in. The console is shared by the whole
 * process, so a test attaches it to its own descriptors first and moves it to /dev/null before
 * closing them. Output is tried both as redirected text and as a terminal's ANSI sequences, since
 * the two carry different bytes for the same calls.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace platform;

// Connects the console to a pipe for its output and one for its keys.
class ConsoleTest : public ::testing::Test {
 protected:
  void Attach(bool terminal, const std::string& keys = "") {
    ASSERT_EQ(pipe(out_), 0);
    ASSERT_EQ(pipe(in_), 0);
    // Without this, Drain would block once the pipe is empty, because the console still holds the
    // write end open.
    fcntl(out_[0], F_SETFL, O_NONBLOCK);
    ASSERT_EQ(write(in_[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    // Closing the write end makes the input end after the given keys, which the tests of
    // kNoMoreKeys and of the default answer need.
    close(in_[1]);
    ConsoleAttach(out_[1], in_[0], terminal, kModeColour);
    // Window, attribute and screen may still be those of an earlier test, so they are reset here,
    // and Drain discards the output this causes.
    Window(1, 1, 80, 25);
    SetTextAttr(0x07);
    ClrScr();
    Drain();
  }
  void TearDown() override { Detach(); }
  void Detach() {
    ConsoleAttach(open("/dev/null", O_WRONLY), open("/dev/null", O_RDONLY), false, kModeColour);
    // The exchange leaves -1 behind, so the call from TearDown closes nothing twice after a test
    // has already detached. The write end of in_ is absent because Attach closed it.
    for (int* fd : {&out_[0], &out_[1], &in_[0]})
      if (*fd >= 0) close(std::exchange(*fd, -1));
  }
  std::string Drain() {
    FlushConsole();
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(out_[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    return text;
  }
  int out_[2] = {-1, -1};
  int in_[2] = {-1, -1};
};

TEST_F(ConsoleTest, WritesAtTheCursorAndWrapsAtTheRightEdge) {
  Attach(false);
  GotoXY(78, 3);
  Write("abcde");
  // Columns count from 1 and string positions from 0, so column 78 is position 77. Three
  // characters fit up to column 80; "de" goes to the next row and leaves the cursor in column 3.
  EXPECT_EQ(ScreenRow(3).substr(77), "abc");
  EXPECT_EQ(ScreenRow(4).substr(0, 3), "de ");
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 4);
}

TEST_F(ConsoleTest, LineEndAtTheBottomScrollsTheWindow) {
  Attach(false);
  GotoXY(1, 24);
  WriteLn("row24");
  Write("row25");
  WriteLn();
  EXPECT_EQ(ScreenRow(23).substr(0, 5), "row24");
  EXPECT_EQ(ScreenRow(24).substr(0, 5), "row25");
  EXPECT_EQ(ScreenRow(25), std::string(80, ' '));
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(ConsoleTest, WindowLimitsClearingWritingAndScrolling) {
  Attach(false);
  GotoXY(1, 5);
  Write(std::string(80, 'x'));
  // Columns 10 to 20 and rows 4 to 6: clearing blanks 11 cells of row 5 and leaves 9 on the left
  // and 60 on the right.
  Window(10, 4, 20, 6);
  SetTextAttr(0x1F);
  ClrScr();
  EXPECT_EQ(WhereX(), 10);
  EXPECT_EQ(WhereY(), 4);
  EXPECT_EQ(ScreenRow(5), std::string(9, 'x') + std::string(11, ' ') + std::string(60, 'x'));
  EXPECT_EQ(ScreenAttr(10, 5), 0x1F);
  EXPECT_EQ(ScreenAttr(9, 5), 0x07);
  GotoXY(1, 1);  // outside the window: ignored
  EXPECT_EQ(WhereX(), 10);
  WriteLn("one");
  WriteLn("two");
  // The line end in row 6, the window's last, scrolls it by one: "one" is lost, "two" moves to row
  // 4 and "three" to row 5.
  WriteLn("three");  // the window scrolls, the screen beside it does not
  EXPECT_EQ(ScreenRow(4).substr(9, 11), "two        ");
  EXPECT_EQ(ScreenRow(5).substr(9, 11), "three      ");
  EXPECT_EQ(ScreenRow(5).substr(0, 9), std::string(9, 'x'));
}

TEST_F(ConsoleTest, RedirectedOutputIsTheTextAloneWithNewlines) {
  Attach(false);
  ClrScr();
  WriteLn("first");
  GotoXY(25, 9);
  Write("12");
  SetTextAttr(0x0E);
  Write("\r\n");
  Write("bell\a");
  // Clearing, cursor moves and colours leave no bytes, and "\r\n" comes out as a single newline.
  EXPECT_EQ(Drain(), "first\n12\nbell\a");
}

TEST_F(ConsoleTest, TerminalOutputDrawsTheScreenWithAnsiSequences) {
  Attach(true);
  GotoXY(3, 2);
  SetTextAttr(0x1E);
  Write("A\xC9");
  std::string out = Drain();
  EXPECT_NE(out.find("\x1b[2;3H"), std::string::npos) << out;
  // Attribute 0x1E is yellow on blue, which is 93 and 44 in ANSI codes; byte 0xC9 is a box corner
  // in code page 437 and is sent as UTF-8.
  EXPECT_NE(out.find("\x1b[0;93;44mA\xe2\x95\x94"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[2;5H"), std::string::npos) << out;  // cursor after the text
}

TEST_F(ConsoleTest, KeysAreReadOneAtATimeAndTheEndNeverBlocks) {
  Attach(false, "ab");
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_EQ(ReadKey(), kNoMoreKeys);
  // At the end of input a key counts as pressed, so a loop that waits for one goes on to ReadKey
  // and gets kNoMoreKeys.
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), kNoMoreKeys);
}

// Keys that are not an answer are read and passed over without echo; the
// answer is echoed as typed and returned in upper case.
TEST_F(ConsoleTest, AskYesNoTakesTheFirstAnswerKey) {
  const struct {
    const char* keys;
    char answer;
    const char* output;
  } cases[] = {
      {"xq1 y", 'Y', "y\n\n"}, {"Y", 'Y', "Y\n\n"},  {"N", 'N', "N\n\n"},
      {"\ran", 'N', "n\n\n"},  {"zz", 'N', "N\n\n"},  // the end of input answers N
  };
  for (const auto& c : cases) {
    Attach(false, c.keys);
    EXPECT_EQ(AskYesNo(), c.answer) << c.keys;
    EXPECT_EQ(Drain(), c.output) << c.keys;
    // Attach makes new pipes for the next case, so the current ones must be closed here; TearDown
    // would see only the last.
    Detach();
  }
}

// Each write of the console is one packet of a sequenced socket.
std::vector<std::string> Packets(int fd) {
  std::vector<std::string> packets;
  char buf[8192];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0)
    packets.emplace_back(buf, static_cast<size_t>(n));
  return packets;
}

TEST(HeldOutputTest, OneScreenUpdateIsOneWrite) {
  for (bool terminal : {false, true}) {
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sockets), 0);
    ConsoleAttach(sockets[1], open("/dev/null", O_RDONLY), terminal, kModeColour);
    ClrScr();
    Packets(sockets[0]);
    {
      const HeldOutput update;
      GotoXY(1, 6);
      WriteLn("BEGIN");
      {
        const HeldOutput inner;
        WriteLn("   NAME [A]");
      }
      Write("END");
      // The end of the inner hold must not send anything while the outer one lasts.
      EXPECT_TRUE(Packets(sockets[0]).empty()) << terminal;
    }
    std::vector<std::string> packets = Packets(sockets[0]);
    ASSERT_EQ(packets.size(), 1u) << terminal;
    // A terminal's packet also carries escape sequences, so only the number of packets is checked
    // for it.
    if (!terminal) {
      EXPECT_EQ(packets[0], "BEGIN\n   NAME [A]\nEND");
    }
    EXPECT_EQ(ScreenRow(7).substr(0, 11), "   NAME [A]");
    ConsoleAttach(open("/dev/null", O_WRONLY), open("/dev/null", O_RDONLY), false, kModeColour);
    close(sockets[0]);
    close(sockets[1]);
  }
}

}  // namespace
