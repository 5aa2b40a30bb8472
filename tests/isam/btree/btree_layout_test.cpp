// The pages a known sequence of inserts and erases leaves in the index
// file: splits, shifts into siblings, borrowing, merging, the root added
// and dropped, and the free chain, read back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <vector>

#include "tests/isam/btree/btree_fixture.h"

namespace btree_test {
namespace {

std::vector<int> Range(int first, int last, int step = 1) {
  std::vector<int> values;
  for (int v = first; v <= last; v += step) values.push_back(v);
  return values;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Key 2 (length 10) is the tree under test; key 1 stays empty in front of
// it, so that every page of key 2 lies at a slot offset of 936 in its row.
class IndexLayoutTest : public BtreeTest {
 protected:
  static constexpr uint16_t kKey = 2;
  static constexpr int kLength = 10;
  static constexpr int32_t kRow = 936 + 1184;
  static constexpr int32_t kSlot = 936;

  void SetUp() override {
    BtreeTest::SetUp();
    CreateAndOpen({{6, false}, {kLength, false}});
  }

  // Value v is the entry ("%04d" of v, record v + 1).
  void Put(int v) { InsertOk(kKey, v + 1, Num(v)); }
  void Drop(int v) { EraseOk(kKey, v + 1, Num(v)); }
  void PutAll(const std::vector<int>& values) {
    for (int v : values) Put(v);
  }

  // 0, 100, ..., 6200 in a scrambled order, 3100 last: the 63rd insert
  // splits the root into page 1 (0..3000) and page 2 (3200..6200) under
  // root page 3 holding 3100.
  void BuildTwoLeaves() {
    std::vector<int> values = Range(0, 6200, 100);
    values.erase(std::find(values.begin(), values.end(), 3100));
    std::shuffle(values.begin(), values.end(), std::mt19937(7));
    PutAll(values);
    Put(3100);
  }

  static void ExpectLeaf(const Page& page, const std::vector<int>& values) {
    ASSERT_EQ(page.count, values.size());
    EXPECT_EQ(page.leftmost, 0);
    for (size_t i = 0; i < values.size(); ++i) {
      SCOPED_TRACE("item " + std::to_string(i + 1));
      EXPECT_EQ(page.items[i].key, Num(values[i]));
      EXPECT_EQ(page.items[i].lengthByte, 4);
      EXPECT_EQ(page.items[i].record, values[i] + 1);
      EXPECT_EQ(page.items[i].child, 0);
    }
  }

  // The root page 3 over pages 1 and 2 with one separator.
  static void ExpectRoot(const IndexImage& image, int separator) {
    Page root = image.ReadPage(kKey, 3);
    ASSERT_EQ(root.count, 1);
    EXPECT_EQ(root.leftmost, 1);
    EXPECT_EQ(root.items[0].key, Num(separator));
    EXPECT_EQ(root.items[0].record, separator + 1);
    EXPECT_EQ(root.items[0].child, 2);
  }

  static void ExpectHeader(const IndexImage& image, int32_t root, int32_t allocated,
                           int32_t firstFree, int32_t freeCount, int32_t entries) {
    KeyHeader h = image.Header(kKey);
    EXPECT_EQ(h.root, root);
    EXPECT_EQ(h.allocated, allocated);
    EXPECT_EQ(h.firstFree, firstFree);
    EXPECT_EQ(h.freeCount, freeCount);
    EXPECT_EQ(h.entries, entries);
    EXPECT_EQ(h.pageSize, 1184);
    EXPECT_EQ(h.duplicates, 0);
  }
};

TEST_F(IndexLayoutTest, CreatedFileIsRowZeroWithBothHeaders) {
  Close();
  IndexImage image(kIndexName, Lengths());
  ASSERT_EQ(image.Size(), size_t(kRow));
  EXPECT_EQ(image.SlotOffset(kKey), kSlot);
  for (int k : {1, 2}) {
    KeyHeader h = image.Header(k);
    EXPECT_EQ(h.firstFree, -1);
    EXPECT_EQ(h.freeCount, 0);
    EXPECT_EQ(h.allocated, 0);
    EXPECT_EQ(h.pageSize, k == 1 ? 936 : 1184);
    EXPECT_EQ(h.root, 0);
    EXPECT_EQ(h.entries, 0);
  }
  EXPECT_TRUE(CheckRows(image).empty());
}

TEST_F(IndexLayoutTest, SixtyThirdKeySplitsTheRootUnderANewRootPage) {
  BuildTwoLeaves();
  Close();
  IndexImage image(kIndexName, Lengths());
  ExpectHeader(image, 3, 3, -1, 0, 63);
  EXPECT_EQ(image.Size(), size_t(4 * kRow)) << "rows 0..3";
  ExpectLeaf(image.ReadPage(kKey, 1), Range(0, 3000, 100));
  ExpectLeaf(image.ReadPage(kKey, 2), Range(3200, 6200, 100));
  ExpectRoot(image, 3100);
  // Key 1 has no pages: its slots in rows 1..3 are the zeros of growth.
  EXPECT_EQ(image.Header(1).allocated, 0);
  EXPECT_EQ(image.ReadPage(1, 3).count, 0);
  EXPECT_TRUE(CheckRows(image).empty());
}

TEST_F(IndexLayoutTest, FullLeafShiftsIntoItsRightSiblingInsteadOfSplitting) {
  BuildTwoLeaves();
  PutAll(Range(3201, 3209));  // right sibling: 40 items
  PutAll(Range(1, 31));       // left leaf: 62 items
  Put(32);
  IndexImage image = Image();
  ExpectHeader(image, 3, 3, -1, 0, 63 + 9 + 32);
  // T = 103 items besides the new separator: 52 stay, 51 move right.
  ExpectLeaf(image.ReadPage(kKey, 1), Join({Range(0, 32), Range(100, 1900, 100)}));
  ExpectRoot(image, 2000);
  ExpectLeaf(image.ReadPage(kKey, 2),
             Join({Range(2100, 3100, 100), {3200}, Range(3201, 3209), Range(3300, 6200, 100)}));
}

TEST_F(IndexLayoutTest, FullLeafShiftsIntoItsLeftSiblingWhenItIsTheLastChild) {
  BuildTwoLeaves();
  PutAll(Range(1, 9));        // left sibling: 40 items
  PutAll(Range(3201, 3231));  // last leaf: 62 items
  Put(3232);
  IndexImage image = Image();
  ExpectHeader(image, 3, 3, -1, 0, 63 + 9 + 32);
  ExpectLeaf(image.ReadPage(kKey, 1),
             Join({{0}, Range(1, 9), Range(100, 3100, 100), {3200}, Range(3201, 3209)}));
  ExpectRoot(image, 3210);
  ExpectLeaf(image.ReadPage(kKey, 2), Join({Range(3211, 3232), Range(3300, 6200, 100)}));
}

TEST_F(IndexLayoutTest, UnderflowBorrowsFromTheRightSibling) {
  BuildTwoLeaves();
  PutAll(Range(3201, 3209));
  Drop(0);
  IndexImage image = Image();
  ExpectHeader(image, 3, 3, -1, 0, 71);
  // b = (40 - 30) div 2 = 5 items pass through the parent: 35 and 35.
  ExpectLeaf(image.ReadPage(kKey, 1), Join({Range(100, 3100, 100), {3200}, Range(3201, 3203)}));
  ExpectRoot(image, 3204);
  ExpectLeaf(image.ReadPage(kKey, 2), Join({Range(3205, 3209), Range(3300, 6200, 100)}));
}

TEST_F(IndexLayoutTest, UnderflowOfTheLastChildBorrowsFromTheLeftSibling) {
  BuildTwoLeaves();
  PutAll(Range(1, 9));
  Drop(6200);
  IndexImage image = Image();
  ExpectHeader(image, 3, 3, -1, 0, 71);
  ExpectLeaf(image.ReadPage(kKey, 1), Join({{0}, Range(1, 9), Range(100, 2500, 100)}));
  ExpectRoot(image, 2600);
  ExpectLeaf(image.ReadPage(kKey, 2), Join({Range(2700, 3100, 100), Range(3200, 6100, 100)}));
}

// Merging two leaves of 31 empties the root: page 2 is freed by the merge,
// then the root page 3, so the chain runs 3 -> 2 -> end.
struct MergeCase {
  const char* name;
  int erased;
  std::vector<int> remaining;
};
void PrintTo(const MergeCase& c, std::ostream* os) {
  *os << c.name;
}

class MergeTest : public IndexLayoutTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeTest, LeavesOfThirtyOneMergeAndTheEmptyRootIsDropped) {
  BuildTwoLeaves();
  Drop(GetParam().erased);
  IndexImage image = Image();
  ExpectHeader(image, 1, 3, 3, 2, 62);
  ExpectLeaf(image.ReadPage(kKey, 1), GetParam().remaining);
  EXPECT_EQ(image.Link(kKey, 3), 2);
  EXPECT_EQ(image.Link(kKey, 2), -1);
  EXPECT_TRUE(ScanKey(image, kKey, false).faults.empty());

  // The next split takes the free pages back, newest first: the new page
  // is 3 and the new root 2; the file keeps its four rows.
  Put(GetParam().erased);
  image = Image();
  ExpectHeader(image, 2, 3, -1, 0, 63);
  EXPECT_EQ(image.Size(), size_t(4 * kRow));
  Page root = image.ReadPage(kKey, 2);
  ASSERT_EQ(root.count, 1);
  EXPECT_EQ(root.leftmost, 1);
  EXPECT_EQ(root.items[0].key, Num(3100));
  EXPECT_EQ(root.items[0].child, 3);
  ExpectLeaf(image.ReadPage(kKey, 1), Range(0, 3000, 100));
  ExpectLeaf(image.ReadPage(kKey, 3), Range(3200, 6200, 100));
}

INSTANTIATE_TEST_SUITE_P(Sides, MergeTest,
                         ::testing::Values(MergeCase{"RightSibling", 0, Range(100, 6200, 100)},
                                           MergeCase{"LeftSibling", 6200, Range(0, 6100, 100)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IndexLayoutTest, ErasedSeparatorIsReplacedByItsPredecessor) {
  BuildTwoLeaves();
  PutAll(Range(1, 9));
  Drop(3100);
  IndexImage image = Image();
  ExpectHeader(image, 3, 3, -1, 0, 71);
  ExpectLeaf(image.ReadPage(kKey, 1), Join({{0}, Range(1, 9), Range(100, 2900, 100)}));
  ExpectRoot(image, 3000);
  ExpectLeaf(image.ReadPage(kKey, 2), Range(3200, 6200, 100));
}

TEST_F(IndexLayoutTest, PredecessorTakenFromALeafOfThirtyOneMergesIt) {
  BuildTwoLeaves();
  Drop(3100);
  IndexImage image = Image();
  ExpectHeader(image, 1, 3, 3, 2, 62);
  ExpectLeaf(image.ReadPage(kKey, 1), Join({Range(0, 3000, 100), Range(3200, 6200, 100)}));
}

TEST_F(IndexLayoutTest, ErasingTheOnlyEntryFreesTheRootAndTheNextInsertReusesIt) {
  Put(5);
  Drop(5);
  IndexImage image = Image();
  ExpectHeader(image, 0, 1, 1, 1, 0);
  EXPECT_EQ(image.Link(kKey, 1), -1);
  EXPECT_EQ(image.Size(), size_t(2 * kRow));

  Put(7);
  image = Image();
  ExpectHeader(image, 1, 1, -1, 0, 1);
  ExpectLeaf(image.ReadPage(kKey, 1), {7});
  EXPECT_EQ(image.Size(), size_t(2 * kRow));
}

TEST_F(IndexLayoutTest, PageWriteCoversOnlyTheItemsInUse) {
  PutAll({1, 2, 3});
  IndexImage before = Image();
  Drop(3);
  IndexImage after = Image();
  EXPECT_EQ(after.ReadPage(kKey, 1).count, 2);
  // Item 3's 19 bytes stay on disk as they were; nothing past them changed.
  int64_t item3 = after.PageOffset(kKey, 1) + 6 + 2 * 19;
  for (int64_t at = item3; at < after.PageOffset(kKey, 1) + 1184; ++at)
    ASSERT_EQ(after.ByteAt(at), before.ByteAt(at)) << "offset " << at - item3 << " past item 2";
  EXPECT_EQ(after.Int32At(item3), 4);
}

TEST_F(IndexLayoutTest, PagesOfTwoKeysShareRowsAndTheFileGrowsForTheLargerOne) {
  BuildTwoLeaves();                                        // key 2: pages 1..3
  for (int v = 0; v < 5; ++v) InsertOk(1, v + 1, Num(v));  // key 1: page 1
  Close();
  IndexImage image(kIndexName, Lengths());
  EXPECT_EQ(image.Size(), size_t(4 * kRow));
  EXPECT_EQ(image.Header(1).allocated, 1);
  Page page = image.ReadPage(1, 1);
  ASSERT_EQ(page.count, 5);
  EXPECT_EQ(page.items[4].key, Num(4));
  EXPECT_EQ(page.items[4].record, 5);
  // Key 1's items are packed at 6 + 9 bytes each from the start of row 1.
  EXPECT_EQ(image.Int32At(kRow + 6 + 4 * 15), 5);
  ExpectRoot(image, 3100);
  EXPECT_TRUE(CheckRows(image).empty());
}

}  // namespace
}  // namespace btree_test
