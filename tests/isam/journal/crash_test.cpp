// Every journaled operation is all-or-nothing: the process is ended at
// each single file write of each operation in turn (or that write fails),
// and the reopened fileblock equals its state before the operation.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "platform/fault_injection.h"
#include "tests/isam/journal/journal_workload.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/fileblock_image.h"

using namespace journal_test;

namespace {

constexpr int32_t kMinimalPool = IsamMinimalPool;
constexpr int kChildFailed = 1;

FileBlockImage CheckedImage() {
  std::vector<std::string> problems;
  FileBlockImage image = ReadFileBlockImage(kName, problems);
  for (const std::string& p : problems) ADD_FAILURE() << p;
  return image;
}

uintmax_t DiaSize() {
  return std::filesystem::file_size(std::string(kName) + ".DIA");
}

class CrashTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    // A process that ends loses nothing that reached the files: commits
    // through the duplicate-and-close form keep these runs off the disk.
    isam::IsamUseCommit = false;
    BTInitIsam(0, kMinimalPool, 8);
    CreateBaseline();
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
    ops_ = Sequence();
    RecordStates();
    BTReleaseIsam();
  }

  // The state before each operation and after the last, from one run.
  void RecordStates() {
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, kName, false, false, true, false);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
    states_.push_back(State{SaveFiles(), CheckedImage()});
    for (const Op& op : ops_) {
      RunOp(fb, op);
      ASSERT_TRUE(IsamErrorNum == 0 || IsamErrorNum == isam::kErrDuplicateKey ||
                  IsamErrorNum == isam::kErrEraseKeyNotFound)
          << IsamErrorNum;
      states_.push_back(State{SaveFiles(), CheckedImage()});
    }
    BTCloseFileBlock(fb);
  }

  // Reopens the fileblock after an interrupted operation: the journal is
  // replayed and emptied.
  void ExpectRolledBackTo(const State& before, const std::string& where) {
    BTInitIsam(0, kMinimalPool, 8);
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, kName, false, false, true, false);
    ASSERT_TRUE(IsamSucceeded) << where << ": open " << IsamErrorNum;
    EXPECT_EQ(DiaSize(), 1u) << where;
    BTCloseFileBlock(fb);
    BTReleaseIsam();
    std::vector<std::string> problems;
    FileBlockImage image = ReadFileBlockImage(kName, problems);
    EXPECT_TRUE(problems.empty()) << where << ": " << problems.front();
    EXPECT_TRUE(image == before.image) << where;
  }

  // Runs operation i in a child that is ended at its w-th file write.
  // True when the child was ended; false when the operation finished.
  bool EndChildAtWrite(size_t i, int w) {
    RestoreFiles(states_[i].files);
    pid_t pid = fork();
    if (pid == 0) {
      BTInitIsam(0, kMinimalPool, 8);
      FileBlock fb = nullptr;
      BTOpenFileBlock(fb, kName, false, false, true, false);
      if (!IsamSucceeded) _exit(kChildFailed);
      platform::ArmFault("w" + std::to_string(w) + ":exit");
      RunOp(fb, ops_[i]);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    int code = WEXITSTATUS(status);
    EXPECT_NE(code, kChildFailed);
    return code == platform::kFaultExitCode;
  }

  void TearDown() override {
    isam::IsamUseCommit = true;
    ScratchDir::TearDown();
  }

  std::vector<Op> ops_;
  std::vector<State> states_;
};

TEST_F(CrashTest, SequenceHasSplitsShiftsAndMerges) {
  int splits = 0, shifts = 0, merges = 0;
  for (size_t i = 0; i < ops_.size(); ++i) {
    if (ops_[i].kind != OpKind::kInsertKey && ops_[i].kind != OpKind::kEraseKey) continue;
    const KeyImage& a = states_[i].image.keys[ops_[i].key - 1];
    const KeyImage& b = states_[i + 1].image.keys[ops_[i].key - 1];
    int changed = 0;
    for (const auto& [page, bytes] : b.pages) {
      auto it = a.pages.find(page);
      changed += it == a.pages.end() || it->second != bytes;
    }
    if (b.pages.size() > a.pages.size()) ++splits;
    if (b.pages.size() < a.pages.size()) ++merges;
    if (b.pages.size() == a.pages.size() && changed >= 3) ++shifts;
  }
  EXPECT_GT(splits, 0);
  EXPECT_GT(shifts, 0);
  EXPECT_GT(merges, 0);
}

TEST_F(CrashTest, EndedAtEveryWriteRollsBackAtTheNextOpen) {
  int ended = 0;
  for (size_t i = 0; i < ops_.size(); ++i) {
    int w = 1;
    while (EndChildAtWrite(i, w)) {
      ExpectRolledBackTo(states_[i], "op " + std::to_string(i) + " write " + std::to_string(w));
      ++w;
      ++ended;
      if (HasFailure()) return;
    }
    // Past its last write the operation completes and stays.
    BTInitIsam(0, kMinimalPool, 8);
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, kName, false, false, true, false);
    BTCloseFileBlock(fb);
    BTReleaseIsam();
    EXPECT_TRUE(CheckedImage() == states_[i + 1].image) << "op " << i;
  }
  EXPECT_GT(ended, static_cast<int>(ops_.size()));
}

// A rollback that is itself ended at any of its writes is replayed again
// at the next open: the replay of before-images can be repeated.
TEST_F(CrashTest, RollbackEndedAtEveryWriteIsRepeatedAtTheNextOpen) {
  const size_t split = FirstSplittingInsert(ops_, states_);
  ASSERT_NE(split, 0u);
  int last = 1;
  while (EndChildAtWrite(split, last + 1)) ++last;
  ASSERT_TRUE(EndChildAtWrite(split, last));  // at the reset: the whole journal is there
  Files interrupted = SaveFiles();
  ASSERT_GT(interrupted.dia.size(), 1u);
  int ended = 0;
  for (int r = 1;; ++r) {
    RestoreFiles(interrupted);
    pid_t pid = fork();
    if (pid == 0) {
      BTInitIsam(0, kMinimalPool, 8);
      platform::ArmFault("w" + std::to_string(r) + ":exit");
      FileBlock fb = nullptr;
      BTOpenFileBlock(fb, kName, false, false, true, false);
      _exit(IsamSucceeded ? 0 : kChildFailed);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) != platform::kFaultExitCode) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      break;
    }
    ++ended;
    ExpectRolledBackTo(states_[split], "rollback write " + std::to_string(r));
    if (HasFailure()) return;
  }
  EXPECT_GT(ended, 2);
}

int16_t RolledBackError(OpKind kind) {
  switch (kind) {
    case OpKind::kInsertRecord:
      return isam::kErrInsertRolledBack;
    case OpKind::kEraseRecord:
      return isam::kErrEraseRolledBack;
    case OpKind::kInsertKey:
      return isam::kErrInsertKeyRolledBack;
    case OpKind::kEraseKey:
      return isam::kErrEraseKeyRolledBack;
  }
  return 0;
}

TEST_F(CrashTest, FailedWriteRollsBackAtOnce) {
  std::set<int16_t> reported;
  for (size_t i = 0; i < ops_.size(); ++i) {
    for (int w = 1;; ++w) {
      std::string where = "op " + std::to_string(i) + " write " + std::to_string(w);
      RestoreFiles(states_[i].files);
      BTInitIsam(0, kMinimalPool, 8);
      FileBlock fb = nullptr;
      BTOpenFileBlock(fb, kName, false, false, true, false);
      platform::ArmFault("w" + std::to_string(w) + ":29");  // write fault
      RunOp(fb, ops_[i]);
      bool reached = platform::FaultCount() >= static_cast<uint64_t>(w);
      platform::ArmFault("");
      int16_t error = IsamErrorNum;
      if (reached && error == RolledBackError(ops_[i].kind)) {
        reported.insert(error);
        // The rolled-back fileblock is usable: the operation runs again.
        EXPECT_EQ(DiaSize(), 1u) << where;
        RunOp(fb, ops_[i]);
        EXPECT_NE(IsamErrorNum, RolledBackError(ops_[i].kind)) << where;
        BTCloseFileBlock(fb);
        BTReleaseIsam();
        EXPECT_TRUE(CheckedImage() == states_[i + 1].image) << where;
      } else {
        // The last write, the reset, keeps the journal for the next open.
        BTCloseFileBlock(fb);
        BTReleaseIsam();
        if (reached) {
          EXPECT_EQ(error, isam::kErrDos) << where;
          ExpectRolledBackTo(states_[i], where);
        }
      }
      if (HasFailure() || !reached) break;
    }
  }
  EXPECT_EQ(reported,
            (std::set<int16_t>{isam::kErrInsertRolledBack, isam::kErrEraseRolledBack,
                               isam::kErrInsertKeyRolledBack, isam::kErrEraseKeyRolledBack}));
}

}  // namespace
