// BTCreateFileBlock across a power cut: the power fails at each change and
// commit of the create in turn (every write not yet committed lost, or the
// last one of each file torn), and what is left is either no fileblock, so
// that the next create makes it, or the whole empty one; never files that
// every later open refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/fault_injection.h"
#include "tests/support/engine_fixture.h"

namespace {

constexpr int32_t kLength = 312;
const std::vector<uint8_t> kKeys = {25, 20};

class CreateCutTest : public EngineTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The create in a child whose power fails at its n-th change or commit;
  // true when it did.
  static bool CutAt(int n) {
    pid_t pid = fork();
    if (pid == 0) {
      platform::ArmFault("p" + std::to_string(n) + ":" + GetParam());
      BTCreateFileBlock("CUT", kLength, 2, KeyDefs(kKeys).data());
      _exit(IsamSucceeded ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1) << "the create failed at " << n;
    return WEXITSTATUS(status) == platform::kFaultExitCode;
  }

  // The open of an importer: a missing data file is created, then opened.
  static void ExpectEmptyFileblock(const std::string& where) {
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, "CUT", false, false, false, false);
    if (!IsamSucceeded && IsamErrorNum == IsamErrFileNotFound) {
      BTCreateFileBlock("CUT", kLength, 2, KeyDefs(kKeys).data());
      ASSERT_TRUE(IsamSucceeded) << where << ": create again " << IsamErrorNum;
      BTOpenFileBlock(fb, "CUT", false, false, false, false);
    }
    ASSERT_TRUE(IsamSucceeded) << where << ": open " << IsamErrorNum;
    EXPECT_EQ(BTLiveRecordCount(fb), 0) << where;
    int32_t found = 0;
    BTResetKeyPath(fb, 2);
    BTLocateKey(fb, 2, found, "ANY");
    EXPECT_EQ(IsamErrorNum, IsamErrKeyNotFound) << where;
    BTCloseFileBlock(fb);
    EXPECT_TRUE(IsamSucceeded) << where;
    EXPECT_FALSE(Exists("CUT.DA$") || Exists("CUT.IX$")) << where << ": made files left";
  }
};

TEST_P(CreateCutTest, EveryPointLeavesNoFileblockOrAnEmptyOne) {
  int points = 0;
  for (int n = 1;; ++n) {
    for (const char* file : {"CUT.DAT", "CUT.IX", "CUT.DA$", "CUT.IX$"}) std::remove(file);
    if (!CutAt(n)) break;
    ++points;
    ASSERT_NO_FATAL_FAILURE(
        ExpectEmptyFileblock(std::string(GetParam()) + " at " + std::to_string(n)));
  }
  // The writes and commits of both files, their renames and the folder's.
  EXPECT_GE(points, 8);
}

INSTANTIATE_TEST_SUITE_P(Actions, CreateCutTest, ::testing::Values("cut", "torn"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
