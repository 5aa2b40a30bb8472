// The rebuild lock: a rebuild or a create of a fileblock waits for every
// other handle that has the fileblock open and is then busy (10330), an
// open meets a rebuild in progress as a fileblock in use elsewhere (10355),
// and a saved file that a rebuild holds is not taken as left over.
#include "isam/network/rebuild_lock.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "isam/dos/error_numbers.h"
#include "isam/fileblock/fileblock.h"
#include "isam/network/network.h"
#include "tests/isam/rebuild/rebuild_fixture.h"

namespace {

class RebuildLockTest : public RebuildTest {
 protected:
  void SetUp() override {
    RebuildTest::SetUp();
    isam::IsamLockRetries = 1;  // two tries 30 ms apart are enough here
    BTCreateFileBlock("MAIN", kRecLen, 3, TestKeyDefs());
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  void TearDown() override {
    isam::IsamLockRetries = isam::kLockRetries;
    RebuildTest::TearDown();
  }
  static void Rebuild() { BTRegenerateDefault("MAIN", kRecLen, 3, TestKeyDefs(), TestKeyBuilder); }
};

TEST_F(RebuildLockTest, RebuildAndCreateWaitForAnOpenFileblockAndAreBusy) {
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, "MAIN", true, false, false, false);  // a reader is enough
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  const Bytes data = ReadFile("MAIN.DAT"), index = ReadFile("MAIN.IX");
  Rebuild();
  EXPECT_EQ(IsamErrorNum, isam::kErrLockBusy);
  BTCreateFileBlock("MAIN", kRecLen, 3, TestKeyDefs());
  EXPECT_EQ(IsamErrorNum, isam::kErrLockBusy);
  EXPECT_FALSE(Exists("MAIN.SAV"));
  EXPECT_EQ(ReadFile("MAIN.DAT"), data);
  EXPECT_EQ(ReadFile("MAIN.IX"), index);
  BTCloseFileBlock(fb);
  Rebuild();
  EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
}

TEST_F(RebuildLockTest, OpenWhileARebuildHoldsTheFileblockIsInUseElsewhere) {
  {
    isam::RebuildLock lock;
    ASSERT_TRUE(lock.Take("MAIN.DAT", "MAIN.SAV", "MAIN.DIA"));
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, "MAIN", false, false, false, false);
    EXPECT_EQ(IsamErrorNum, isam::kErrInUseElsewhere);
    EXPECT_EQ(fb, nullptr);
  }
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, "MAIN", false, false, false, false);
  EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
  BTCloseFileBlock(fb);
}

// Another rebuild has just moved the data file aside: its saved file is its
// work in progress, not the remains of an interrupted rebuild.
TEST_F(RebuildLockTest, SavedFileOfARebuildInProgressIsNotTaken) {
  {
    isam::RebuildLock lock;
    ASSERT_TRUE(lock.Take("MAIN.DAT", "MAIN.SAV", "MAIN.DIA"));
    ASSERT_EQ(std::rename("MAIN.DAT", "MAIN.SAV"), 0);
    const Bytes saved = ReadFile("MAIN.SAV");
    Rebuild();
    EXPECT_EQ(IsamErrorNum, isam::kErrLockBusy);
    EXPECT_EQ(ReadFile("MAIN.SAV"), saved);
    EXPECT_FALSE(Exists("MAIN.DAT"));
  }
  Rebuild();  // now it is left over
  EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_FALSE(Exists("MAIN.SAV"));
  EXPECT_TRUE(Exists("MAIN.DAT"));
}

}  // namespace
