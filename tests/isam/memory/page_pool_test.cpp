// The page pool: eviction writes packed pages, freed and closed buffers
// go to the old end, buffers in expanded memory behave alike.
#include "isam/memory/page_pool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "isam/dos/byte_order.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/invariant.h"
#include "isam/fileblock/index_page.h"
#include "isam/memory/ems_heap_internal.h"
#include "platform/ems.h"
#include "tests/support/engine_fixture.h"

using namespace isam;

namespace {

constexpr int32_t kRowSize = 62 * 10 + 564;  // one key of length 10
constexpr size_t kPacked = 6 + 19;           // one item of length 10, packed

class PagePoolTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    if (UseEms()) {
      EMSHeapShutDown();
      platform::EmsConfigure(44);
      EMSHeapSetUp();
    }
    int32_t counts = BTInitIsam(0, IsamMinimalPool, 8);
    ASSERT_TRUE(IsamSucceeded);
    ASSERT_EQ(counts, UseEms() ? 8 << 16 : 8);
  }
  void TearDown() override {
    BTReleaseIsam();
    EMSHeapShutDown();
    platform::EmsConfigure(-1);
    ScratchDir::TearDown();
  }
  virtual bool UseEms() const { return false; }

  FileBlock Open(const std::string& name) {
    std::vector<IsamKeyDef> defs = KeyDefs({10});
    BTCreateFileBlock(name, 40, 1, defs.data());
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, name, false, false, false, false);
    EXPECT_TRUE(IsamSucceeded);
    return fb;
  }
  // A new page holding one item: record number = page number, key "ABC".
  static int32_t NewLeaf(FileBlock fb) {
    int32_t page = 0;
    uint8_t* buffer = NewPage(fb, 1, page);
    EXPECT_NE(buffer, nullptr);
    if (buffer == nullptr) return 0;
    std::memset(buffer, 0, 6 + 39);
    PutWord(buffer, 1);
    isam::PutInt32(Item(buffer, 1), page);
    std::memcpy(Item(buffer, 1) + 8,
                "\x03"
                "ABC",
                4);
    MarkDirty(buffer);
    return page;
  }
  static std::vector<uint8_t> PackedLeaf(int32_t page) {
    std::vector<uint8_t> bytes(kPacked, 0);
    bytes[0] = 1;
    bytes[6] = static_cast<uint8_t>(page);
    std::memcpy(bytes.data() + 14,
                "\x03"
                "ABC",
                4);
    return bytes;
  }
  static std::vector<uint8_t> OnDisk(const std::string& file, int32_t page) {
    std::vector<uint8_t> ix = ReadBytes(file);
    size_t at = static_cast<size_t>(page) * kRowSize;
    if (ix.size() < at + kPacked) return {};
    return std::vector<uint8_t>(ix.begin() + at, ix.begin() + at + kPacked);
  }
};

class EmsPagePoolTest : public PagePoolTest {
 protected:
  bool UseEms() const override { return true; }
};

TEST_F(PagePoolTest, EvictionWritesPackedPagesAndGrowsRows) {
  FileBlock fb = Open("IDX");
  for (int i = 1; i <= 9; ++i) ASSERT_EQ(NewLeaf(fb), i);
  EXPECT_EQ(ReadBytes("IDX.IX").size(), 10u * kRowSize);             // row 0 and nine rows
  EXPECT_EQ(OnDisk("IDX.IX", 1), PackedLeaf(1));                     // evicted for page 9
  EXPECT_EQ(OnDisk("IDX.IX", 2), std::vector<uint8_t>(kPacked, 0));  // still in the pool
  uint8_t* back = FetchPage(fb, 1, 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ItemCount(back), 1);
  EXPECT_EQ(GetInt32(Item(back, 1)), 1);
  ASSERT_TRUE(FlushFileBlock(fb, false));
  for (int p = 2; p <= 9; ++p) EXPECT_EQ(OnDisk("IDX.IX", p), PackedLeaf(p)) << p;
  EXPECT_EQ(ScratchDir::Int32At(ReadBytes("IDX.IX"), 8), 9);  // pages allocated
  EXPECT_EQ(FetchPage(fb, 1, 10), nullptr);                   // beyond the key's pages
  EXPECT_EQ(IsamErrorNum, kErrMustRebuild);
  BTCloseFileBlock(fb);
}

TEST_F(EmsPagePoolTest, BuffersInExpandedMemoryRoundTrip) {
  FileBlock fb = Open("IDX");
  for (int i = 1; i <= 12; ++i) ASSERT_EQ(NewLeaf(fb), i);
  for (int p = 1; p <= 12; ++p) {
    uint8_t* page = FetchPage(fb, 1, p);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetInt32(Item(page, 1)), p);
    EXPECT_EQ(NodeOf(page)->page, p);  // the node number in the buffer's last bytes
  }
  LeaveEngineMapping();
  BTCloseFileBlock(fb);
  for (int p = 1; p <= 12; ++p) EXPECT_EQ(OnDisk("IDX.IX", p), PackedLeaf(p)) << p;
}

TEST_F(PagePoolTest, AFreedPageBufferIsReusedFirst) {
  FileBlock fb = Open("IDX");
  for (int i = 0; i < 8; ++i) NewLeaf(fb);  // every buffer holds a page
  uint8_t* buffer = FetchPage(fb, 1, 4);
  PageNode* node = NodeOf(buffer);
  EXPECT_EQ(PoolHead()->next, node);  // most recently used
  ASSERT_TRUE(FreePage(buffer));
  EXPECT_EQ(PoolHead(), node);
  EXPECT_EQ(node->owner, nullptr);
  EXPECT_EQ(ScratchDir::Int32At(OnDisk("IDX.IX", 4), 0), -1);  // the chain ends here
  int32_t page = 0;
  uint8_t* again = NewPage(fb, 1, page);
  EXPECT_EQ(NodeOf(again), node);
  EXPECT_EQ(page, 4);  // back from the free chain
  BTCloseFileBlock(fb);
}

TEST_F(PagePoolTest, ClosingLeavesItsBuffersFreeAndLeastRecentlyUsed) {
  FileBlock a = Open("A");
  FileBlock b = Open("B");
  NewLeaf(b);
  NewLeaf(b);
  for (int i = 0; i < 3; ++i) NewLeaf(a);
  BTCloseFileBlock(a);
  std::vector<FileBlock> order;  // most to least recently used
  PageNode* node = PoolHead()->next;
  for (uint32_t i = 0; i < PoolCount(); ++i, node = node->next) order.push_back(node->owner);
  std::vector<FileBlock> expected(8, nullptr);
  expected[0] = expected[1] = b;
  EXPECT_EQ(order, expected);
  EXPECT_EQ(OnDisk("A.IX", 3), PackedLeaf(3));  // written at close
  BTCloseFileBlock(b);
}

// A buffer that holds another page than the index files it under: the
// check of the index after the next write of the fileblock's pages ends
// the program.
TEST_F(PagePoolTest, IndexThatDisagreesWithItsBuffersAborts) {
  if (!kInvariantChecks) GTEST_SKIP() << "built without HALB_INVARIANT_CHECKS";
  FileBlock fb = Open("IDX");
  PageNode* node = NodeOf(FetchPage(fb, 1, NewLeaf(fb)));
  ASSERT_NE(node, nullptr);
  EXPECT_DEATH(
      {
        node->page = 5;
        WriteFileBlockPages(fb, false);
      },
      "engine invariant broken: at != gIndex.end\\(\\) && at->second == node");
  BTCloseFileBlock(fb);
}

}  // namespace
