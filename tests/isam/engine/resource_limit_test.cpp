// Engine errors that only a full process or a full disk produce, reached
// through resource limits in a child process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "isam/isam.h"
#include "tests/support/engine_fixture.h"

namespace {

using ResourceLimitTest = EngineTest;

// Runs `body` in a child; its exit code is the error number it saw, less
// the lowest DOS error, so that it fits.
int ErrorInChild(void (*body)()) {
  pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(IsamSucceeded ? 0 : IsamErrorNum - IsamErrPathNotFound);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) + IsamErrPathNotFound : -1;
}

const IsamKeyDef* OneKey() {
  static std::vector<IsamKeyDef> defs = KeyDefs({10});
  return defs.data();
}

TEST_F(ResourceLimitTest, NoHandleLeftFailsTheOpenWith9901) {
  BTCreateFileBlock("LIMIT", 40, 1, OneKey());
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ErrorInChild([] {
              // Every descriptor in use: the open of the data file finds none.
              struct rlimit few {
                64, 64
              };
              setrlimit(RLIMIT_NOFILE, &few);
              while (dup(0) >= 0) {
              }
              FileBlock fb = nullptr;
              BTOpenFileBlock(fb, "LIMIT", false, false, false, false);
            }),
            IsamErrTooManyFiles);
}

TEST_F(ResourceLimitTest, ShortWriteOfARecordFailsWith10075) {
  BTCreateFileBlock("LIMIT", 40, 0, OneKey());
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ErrorInChild([] {
              FileBlock fb = nullptr;
              BTOpenFileBlock(fb, "LIMIT", false, false, false, false);
              if (!IsamSucceeded) return;
              // The file may grow to 100 bytes: the second record (at 80)
              // is written only in part, as on a full disk.
              signal(SIGXFSZ, SIG_IGN);
              struct rlimit size {
                100, 100
              };
              setrlimit(RLIMIT_FSIZE, &size);
              char record[40] = {};
              int32_t number = 0;
              BTInsertRecord(fb, number, record);
              if (IsamSucceeded) BTInsertRecord(fb, number, record);
            }),
            IsamErrShortWrite);
}

}  // namespace
