// Journaled operations across a power cut: the power fails at each file
// change of each operation in turn (and at the first change after it
// returned), every write not yet committed is lost (or the last one of
// each file torn), and the next open finds the fileblock as it was before
// the operation, or after it once it had returned.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "isam/dos/status.h"
#include "platform/dos_file.h"
#include "platform/fault_injection.h"
#include "tests/isam/journal/journal_workload.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/fileblock_image.h"

using namespace journal_test;

namespace {

constexpr int32_t kMinimalPool = IsamMinimalPool;
constexpr int kChildFailed = 1;
constexpr const char* kReturned = "RETURNED";  // the operation had returned

struct Variant {
  const char* name;
  const char* action;  // of the plan: cut or torn
  bool useCommit;      // false: commits by duplicate-and-close
  int stride;          // of the points tried in each operation
};
void PrintTo(const Variant& v, std::ostream* os) {
  *os << v.name;
}

class PowerCutTest : public ScratchDir, public ::testing::WithParamInterface<Variant> {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    isam::IsamUseCommit = GetParam().useCommit;
    BTInitIsam(0, kMinimalPool, 8);
    CreateBaseline();
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
    ops_ = Sequence();
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, kName, false, false, true, false);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
    states_.push_back(State{SaveFiles(), Image()});
    for (const Op& op : ops_) {
      RunOp(fb, op);
      states_.push_back(State{SaveFiles(), Image()});
    }
    BTCloseFileBlock(fb);
    BTReleaseIsam();
  }

  void TearDown() override {
    isam::IsamUseCommit = true;
    ScratchDir::TearDown();
  }

  static FileBlockImage Image() {
    std::vector<std::string> problems;
    FileBlockImage image = ReadFileBlockImage(kName, problems);
    for (const std::string& p : problems) ADD_FAILURE() << p;
    return image;
  }

  // Runs operation i from its state in a child whose power fails at its
  // w-th change: the open's, the operation's, or the one after it.
  // True when the power failed.
  bool CutAt(size_t i, int w) {
    RestoreFiles(states_[i].files);
    std::filesystem::remove(kReturned);
    pid_t pid = fork();
    if (pid == 0) {
      platform::ArmFault("p" + std::to_string(w) + ":" + GetParam().action);
      BTInitIsam(0, kMinimalPool, 8);
      FileBlock fb = nullptr;
      BTOpenFileBlock(fb, kName, false, false, true, false);
      if (!IsamSucceeded) _exit(kChildFailed);
      RunOp(fb, ops_[i]);
      std::ofstream(kReturned).put('1');
      platform::DosHandle after = platform::kNoHandle;
      platform::DosCreate("AFTER", after);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), kChildFailed);
    return WEXITSTATUS(status) == platform::kFaultExitCode;
  }

  // The next open replays what the journal holds.
  void ExpectSoundAfterCut(size_t i, const std::string& where) {
    bool returned = std::filesystem::exists(kReturned);
    BTInitIsam(0, kMinimalPool, 8);
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, kName, false, false, true, false);
    ASSERT_TRUE(IsamSucceeded) << where << ": open " << IsamErrorNum;
    BTCloseFileBlock(fb);
    BTReleaseIsam();
    ASSERT_EQ(std::filesystem::file_size(std::string(kName) + ".DIA"), 1u) << where;
    std::vector<std::string> problems;
    FileBlockImage image = ReadFileBlockImage(kName, problems);
    ASSERT_TRUE(problems.empty()) << where << ": " << problems.front();
    if (returned) {
      EXPECT_TRUE(image == states_[i + 1].image) << where << ": a returned operation is lost";
    } else {
      EXPECT_TRUE(image == states_[i].image || image == states_[i + 1].image)
          << where << ": half applied";
    }
  }

  std::vector<Op> ops_;
  std::vector<State> states_;
};

// Every stride-th point of each operation, starting where the one before
// left off, so that over the sequence every position is tried, and always
// the last point: the first change after the operation returned.

TEST_P(PowerCutTest, EveryChangeOfEveryOperation) {
  int points = 0;
  for (size_t i = 0; i < ops_.size(); ++i) {
    int last = 0;
    const int stride = GetParam().stride;
    for (int w = 1 + static_cast<int>(i % stride);; w += stride) {
      bool cut = CutAt(i, w);
      if (!cut && w - 1 > last) cut = CutAt(i, w = w - 1);  // the point after the return
      if (!cut) break;
      ExpectSoundAfterCut(i, "op " + std::to_string(i) + " change " + std::to_string(w));
      ++points;
      last = w;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(points, static_cast<int>(ops_.size()));
  RecordProperty("points", points);
  std::printf("%s: %d power cuts\n", GetParam().name, points);
}

// The power also fails during the rollback at the next open: the restored
// pages reach the disk before the journal is emptied, so the open after
// that replays the journal again.
TEST_P(PowerCutTest, DuringTheRollback) {
  const size_t split = FirstSplittingInsert(ops_, states_);
  ASSERT_NE(split, 0u);
  int reset = 1;
  while (CutAt(split, reset + 1) && !std::filesystem::exists(kReturned)) ++reset;
  ASSERT_TRUE(CutAt(split, reset));  // at the reset: the whole journal is on disk
  const Files interrupted = SaveFiles();
  ASSERT_GT(interrupted.dia.size(), 1u);
  int points = 0;
  for (int r = 1;; ++r, ++points) {
    RestoreFiles(interrupted);
    pid_t pid = fork();
    if (pid == 0) {
      platform::ArmFault("p" + std::to_string(r) + ":" + GetParam().action);
      BTInitIsam(0, kMinimalPool, 8);
      FileBlock fb = nullptr;
      BTOpenFileBlock(fb, kName, false, false, true, false);
      if (!IsamSucceeded) _exit(kChildFailed);
      platform::DosHandle after = platform::kNoHandle;
      platform::DosCreate("AFTER", after);  // a cut here: the open had returned
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) != platform::kFaultExitCode) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
      break;
    }
    std::filesystem::remove(kReturned);
    ExpectSoundAfterCut(split, "rollback change " + std::to_string(r));
    ASSERT_TRUE(Image() == states_[split].image) << "rollback change " << r;
  }
  EXPECT_GT(points, 2);
  std::printf("%s: %d power cuts in the rollback\n", GetParam().name, points);
}

INSTANTIATE_TEST_SUITE_P(Variants, PowerCutTest,
                         ::testing::Values(Variant{"Lost", "cut", true, 3},
                                           Variant{"Torn", "torn", true, 3},
                                           Variant{"LostByDuplicate", "cut", false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
