/*
 * Checks that exit handlers run in the right order with the right exit code, and checks the free
 * memory and program path settings. Ending a process would end the test program too, so RunChild
 * forks. The child's handlers write into a pipe, and the parent compares that text and the exit
 * code.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

using namespace platform;

// Set only in the child, after the fork; the parent's copy stays -1.
int pipeOut = -1;
void Say(const char* text) {
  ssize_t n = write(pipeOut, text, std::char_traits<char>::length(text));
  (void)n;
}
void First() {
  Say("first;");
}
void Second() {
  Say("second;");
}
void HaltingHandler() {
  Say("halting;");
  Halt(5);
}

// Runs `body` in a child and gives what its handlers said and its exit code.
std::pair<std::string, int> RunChild(void (*body)()) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    pipeOut = fds[1];
    body();
    // Reached only when the body returns without ending the process, so 99 fails the comparison of
    // codes.
    _exit(99);
  }
  // While the parent holds this write end open, the read loop below would never see the end of the
  // pipe.
  close(fds[1]);
  std::string said;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) said.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {said, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(ExitChain, HandlersRunNewestFirstAtHalt) {
  auto [said, code] = RunChild([] {
    InstallExitHandler(First);
    InstallExitHandler(Second);
    Halt(3);
  });
  EXPECT_EQ(said, "second;first;");
  EXPECT_EQ(code, 3);
}

TEST(ExitChain, HandlersRunAtAnOrdinaryExit) {
  auto [said, code] = RunChild([] {
    InstallExitHandler(First);
    std::exit(0);
  });
  EXPECT_EQ(said, "first;");
  EXPECT_EQ(code, 0);
}

TEST(ExitChain, HaltInsideAHandlerFinishesTheChainOnce) {
  auto [said, code] = RunChild([] {
    InstallExitHandler(First);
    InstallExitHandler(HaltingHandler);
    InstallExitHandler(Second);
    // Second runs, then the nested Halt(5) replaces code 1 and goes on to First without running
    // Second again.
    Halt(1);
  });
  EXPECT_EQ(said, "second;halting;first;");
  EXPECT_EQ(code, 5);
}

TEST(FreeMemory, CanBeLoweredAndRestored) {
  SetFreeMemory(1500);
  EXPECT_EQ(MaxAvail(), 1500);
  EXPECT_EQ(MemAvail(), 1500);
  // Takes the limit of 1500 off again, as the setting outlives this test.
  SetFreeMemory(-1);
  EXPECT_GT(MaxAvail(), 1000000);
}

TEST(ProgramPath, IsLookedUpAlongPathWhenItHasNoFolder) {
  char name[] = "sh";
  char* argv[] = {name, nullptr};
  StartProgram(1, argv);
  std::string path = ProgramPath();
  EXPECT_NE(path, "sh");
  EXPECT_EQ(path.substr(path.size() - 3), "/sh");
  char withFolder[] = "./tools/x";
  char* argv2[] = {withFolder, nullptr};
  StartProgram(1, argv2);
  EXPECT_EQ(ProgramPath(), "./tools/x");
}

}  // namespace
