// What BTSyncFileBlock commits: every file of the fileblock written since
// its last commit (a rewrite too, though it does not mark the fileblock
// modified), and no file that nothing wrote. Commits are counted through
// the fault seam.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/fault_injection.h"
#include "tests/support/engine_fixture.h"

namespace {

constexpr int32_t kRecLen = 40;
// Counts commits without ever firing.
constexpr const char* kCountCommits = "c1000000000:5";

class FileBlockSyncTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::vector<IsamKeyDef> defs = KeyDefs({10});
    BTCreateFileBlock("DATA", kRecLen, 1, defs.data());
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
    Open();
  }
  void TearDown() override {
    platform::ArmFault("");
    if (fb_ != nullptr) BTCloseFileBlock(fb_);
    EngineTest::TearDown();
  }
  void Open(bool readOnly = false) {
    BTOpenFileBlock(fb_, "DATA", readOnly, false, false, false);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  int32_t Insert(uint8_t fill) {
    uint8_t record[kRecLen] = {};
    std::memset(record + 4, fill, kRecLen - 4);
    int32_t n = 0;
    BTInsertRecord(fb_, n, record);
    EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
    return n;
  }
  void Rewrite(int32_t n, uint8_t fill) {
    uint8_t record[kRecLen] = {};
    std::memset(record + 4, fill, kRecLen - 4);
    BTRewriteRecord(fb_, n, record, false);
    EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  // The commits that `step` and the sync after it issue.
  uint64_t CommitsOfSync(const std::function<void()>& step) {
    platform::ArmFault(kCountCommits);
    step();
    BTSyncFileBlock(fb_);
    EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
    uint64_t commits = platform::FaultCount();
    platform::ArmFault("");
    return commits;
  }
  FileBlock fb_ = nullptr;
};

TEST_F(FileBlockSyncTest, ARewriteIsCommittedAndLeavesTheMarkerAlone) {
  int32_t n = Insert(1);
  BTSyncFileBlock(fb_);
  EXPECT_EQ(CommitsOfSync([&] { Rewrite(n, 0x33); }), 1u);  // the data file
  EXPECT_EQ(ReadBytes("DATA.DAT").at(20), 0);
  EXPECT_EQ(ReadBytes("DATA.DAT").at(kRecLen + 10), 0x33);
  // Committed once, not again at the next sync.
  EXPECT_EQ(CommitsOfSync([] {}), 0u);
}

TEST_F(FileBlockSyncTest, OnlyTheFilesWrittenSinceTheirLastCommit) {
  int32_t n = 0;
  struct Case {
    const char* step;
    std::function<void()> run;
    uint64_t commits;
  };
  const Case cases[] = {
      // Just opened: both files count as written.
      {"first insert", [&] { n = Insert(1); }, 2},
      {"insert", [&] { Insert(2); }, 1},
      {"rewrite", [&] { Rewrite(n, 3); }, 1},
      {"nothing", [] {}, 0},
      // The in-use marker before the index changes, the index, the header.
      {"key insert", [&] { BTInsertKey(fb_, 1, n, "KEY"); }, 3},
      {"locate",
       [&] {
         int32_t found = 0;
         BTLocateKey(fb_, 1, found, "KEY");
       },
       0},
      {"erase", [&] { BTEraseRecord(fb_, n); }, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CommitsOfSync(c.run), c.commits) << c.step;
}

TEST_F(FileBlockSyncTest, AFileJustOpenedCountsAsWritten) {
  BTCloseFileBlock(fb_);
  Open();
  EXPECT_EQ(CommitsOfSync([] {}), 2u);
  EXPECT_EQ(CommitsOfSync([] {}), 0u);
  BTCloseFileBlock(fb_);
  Open(true);  // a read-only handle writes nothing
  EXPECT_EQ(CommitsOfSync([] {}), 0u);
}

}  // namespace
