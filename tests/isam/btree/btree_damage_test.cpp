// Damaged index files: every operation that meets a page it cannot trust
// fails with "must be rebuilt" instead of reading or writing outside a
// buffer or following pages forever.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "isam/btree/btree.h"
#include "isam/dos/status.h"
#include "tests/isam/btree/btree_fixture.h"

namespace btree_test {
namespace {

constexpr uint16_t kKey = 1;
constexpr int kLength = 10;
// An item is the record number (4 bytes), the child page (4), the length byte (1) and the key's
// characters: 4 + 4 + 1 + 10 = 19.
constexpr int kItemBytes = kLength + 9;
// The header offsets count from the key's slot in row zero, the page offset from the start of a
// page, and the item offsets from the start of an item.
constexpr uint32_t kHeaderPageSize = 12;
constexpr uint32_t kHeaderRoot = 16;
constexpr uint32_t kHeaderFirstFree = 0;
constexpr uint32_t kHeaderFreeCount = 4;
constexpr uint32_t kPageLeftmost = 2;
constexpr uint32_t kItemChild = 4;
constexpr uint32_t kItemLengthByte = 8;
const std::string kBelowAll = "A";  // below every "K...." entry: the leftmost descent

// Where the damage goes in a two-level tree.
struct Shape {
  int32_t root;
  int32_t firstLeaf;
};

using Damage = std::function<void(IndexImage&, const Shape&)>;

// The damage edits only the image in memory; DamageAndOpen saves it to the file afterwards.
struct DamageCase {
  const char* name;
  Damage damage;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DamageCase.
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

// Opens T; a damaged header may make the open itself fail, with 10010.
bool OpenOrRefuse(FileBlock& fb) {
  // Both outcomes are acceptable here: a refused open must give the rebuild error and leave fb
  // null, and the caller then stops, as there is no open file to work on.
  BTOpenFileBlock(fb, kBase, false, false, false, false);
  if (!IsamSucceeded) {
    EXPECT_EQ(IsamErrorNum, kMustRebuild);
    EXPECT_EQ(fb, nullptr);
  }
  return IsamSucceeded;
}

// Items count from 0: item 1 starts 6 + 19 = 25 bytes into its page.
int64_t ItemAt(const IndexImage& image, int32_t page, int i) {
  return image.PageOffset(kKey, page) + kPageHeaderBytes + int64_t(i) * kItemBytes;
}

class DamagedTreeTest : public BtreeTest, public ::testing::WithParamInterface<DamageCase> {
 protected:
  void SetUp() override {
    BtreeTest::SetUp();
    CreateAndOpen({{kLength, false}});
    // A page holds at most 62 items, so 300 entries need several leaves, yet few enough for a
    // single root above them. The file is then closed, so that the image is read from, and saved
    // to, a file the engine does not hold open.
    for (int v = 0; v < 300; ++v) InsertOk(kKey, v + 1, "K" + Num(v));
    Close();
  }

  // Damages the closed file and opens it again; false when the open
  // itself refused the file.
  bool DamageAndOpen(const Damage& damage) {
    IndexImage image(kIndexName, Lengths());
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns bool.
    EXPECT_TRUE(image.Loaded());
    Shape shape{image.Header(kKey).root, 0};
    // The root's leftmost child is a leaf only while the tree has exactly two levels; a value of 0
    // would mean that the root is itself a leaf.
    shape.firstLeaf = image.ReadPage(kKey, shape.root).leftmost;
    EXPECT_NE(shape.firstLeaf, 0) << "two levels expected";
    damage(image, shape);
    EXPECT_TRUE(image.Save());
    // The size is taken before the engine opens the file again, so that the test can tell whether
    // a failed operation made it grow.
    size_ = image.Size();
    return OpenOrRefuse(fb_);
  }

  size_t size_ = 0;
};

TEST_P(DamagedTreeTest, EveryOperationFailsWithMustBeRebuilt) {
  if (!DamageAndOpen(GetParam().damage)) return;
  int32_t r = 0;
  // "A" sorts before every entry, so locate, insert and erase all go from the root to the first
  // leaf, where they must meet the damage. The erase must not answer "not found", as that would
  // mean it had relied on a bad page.
  EXPECT_EQ(LocateError(kKey, kBelowAll, &r), kMustRebuild);
  EXPECT_EQ(InsertError(kKey, 999, kBelowAll), kMustRebuild);
  EXPECT_EQ(EraseError(kKey, 999, kBelowAll), kMustRebuild);
  int16_t end = 0;
  // The walk starts at the smallest entry, behind the same damaged path, so it must end before it
  // delivers anything. The limit of 1000 stops it if the pages lead round in a circle.
  std::vector<Entry> walked = Walk(kKey, &end, 1000);
  EXPECT_EQ(end, kMustRebuild);
  EXPECT_TRUE(walked.empty());
  Close();
  EXPECT_EQ(std::filesystem::file_size(kIndexName), size_) << "nothing written past the file";
}

// Each damage lies in the key's header, the root or the first leaf, all on the way to the smallest
// entry. A case placed elsewhere would not be met by the operations of the test.
INSTANTIATE_TEST_SUITE_P(
    Pages, DamagedTreeTest,
    ::testing::Values(DamageCase{"RootCountAbove62",
                                 [](IndexImage& f, const Shape& s) {
                                   // One more than the 62 items a page can hold, the smallest
                                   // count that is out of range.
                                   f.PutWord(f.PageOffset(kKey, s.root), 63);
                                 }},
                      DamageCase{"RootCountFFFF",
                                 [](IndexImage& f, const Shape& s) {
                                   // Read as a signed word this is -1, which a check for "above
                                   // 62" alone would let pass.
                                   f.PutWord(f.PageOffset(kKey, s.root), 0xFFFF);
                                 }},
                      DamageCase{"LeafCountAbove62",
                                 [](IndexImage& f, const Shape& s) {
                                   f.PutWord(f.PageOffset(kKey, s.firstLeaf), 63);
                                 }},
                      DamageCase{"ChildBeyondTheFile",
                                 [](IndexImage& f, const Shape& s) {
                                   f.PutInt32(f.PageOffset(kKey, s.root) + kPageLeftmost, 1000);
                                 }},
                      DamageCase{"ChildJustPastTheLastPage",
                                 [](IndexImage& f, const Shape& s) {
                                   // The row after the last one.
                                   f.PutInt32(f.PageOffset(kKey, s.root) + kPageLeftmost,
                                              f.Header(kKey).allocated + 1);
                                 }},
                      DamageCase{"NegativeChild",
                                 [](IndexImage& f, const Shape& s) {
                                   // A negative page number passes a check against the upper end
                                   // alone and would lead to an offset before the page area.
                                   f.PutInt32(f.PageOffset(kKey, s.root) + kPageLeftmost, -2);
                                 }},
                      DamageCase{"RootBeyondTheFile",
                                 [](IndexImage& f, const Shape&) {
                                   f.PutInt32(f.SlotOffset(kKey) + kHeaderRoot, 5000);
                                 }},
                      DamageCase{"LengthByteAboveTheKeyLength",
                                 [](IndexImage& f, const Shape& s) {
                                   // Eleven characters in a field of ten would run into the next
                                   // item.
                                   f.PutByte(ItemAt(f, s.firstLeaf, 0) + kItemLengthByte,
                                             kLength + 1);
                                 }},
                      DamageCase{"LengthByteFF",
                                 [](IndexImage& f, const Shape& s) {
                                   f.PutByte(ItemAt(f, s.root, 0) + kItemLengthByte, 0xFF);
                                 }},
                      DamageCase{"RootIsItsOwnLeftmostChild",
                                 [](IndexImage& f, const Shape& s) {
                                   // The leftmost descent would read the root again and again, so
                                   // an endless loop here shows as a hanging test.
                                   f.PutInt32(f.PageOffset(kKey, s.root) + kPageLeftmost, s.root);
                                 }},
                      DamageCase{"LeafPointsBackToTheRoot",
                                 [](IndexImage& f, const Shape& s) {
                                   // A well-formed inner page whose children lead back up.
                                   f.PutInt32(f.PageOffset(kKey, s.firstLeaf) + kPageLeftmost,
                                              s.root);
                                   // The page is read for its item count, so that the child of
                                   // every item in use is set along with the leftmost one. The
                                   // circle then has two pages, root to leaf to root, and a check
                                   // for a page naming itself would not catch it.
                                   Page leaf = f.ReadPage(kKey, s.firstLeaf);
                                   for (int i = 0; i < leaf.count; ++i)
                                     f.PutInt32(ItemAt(f, s.firstLeaf, i) + kItemChild, s.root);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

struct PageSizeCase {
  int32_t pageSize;
  int16_t error;
};
void PrintTo(const PageSizeCase& c, std::ostream* os) {
  *os << "page size " << c.pageSize << " -> " << c.error;
}

class DamagedHeaderTest : public BtreeTest, public ::testing::WithParamInterface<PageSizeCase> {};

TEST_P(DamagedHeaderTest, ImpossiblePageSizeFailsTheOpen) {
  // The damage goes into the second key, so the open has to check more than the first key's
  // header.
  CreateAndOpen({{5, false}, {kLength, false}});
  InsertOk(2, 1, "A");
  Close();
  IndexImage image(kIndexName, Lengths());
  image.PutInt32(image.SlotOffset(2) + kHeaderPageSize, GetParam().pageSize);
  ASSERT_TRUE(image.Save());
  BTOpenFileBlock(fb_, kBase, false, false, false, false);
  EXPECT_FALSE(IsamSucceeded);
  EXPECT_EQ(IsamErrorNum, GetParam().error);
  EXPECT_EQ(fb_, nullptr);
}

// A page is 6 bytes and 62 items of L + 9 bytes, so its size is 62 * L + 564, or 1184 for L = 10.
// Taking off 564 and dividing by 62 gives L back: 6 gives -9, a length error, while 1185 leaves a
// rest of 1 and 0 gives no whole number, so both are uneven. The sizes also name the tests, so
// they must differ and not be negative.
INSTANTIATE_TEST_SUITE_P(PageSizes, DamagedHeaderTest,
                         ::testing::Values(PageSizeCase{62 * 31 + 564,
                                                        IsamErrPageSizeKeyLength},       // L = 31
                                           PageSizeCase{564, IsamErrPageSizeKeyLength},  // L = 0
                                           PageSizeCase{6, IsamErrPageSizeKeyLength},    // L < 0
                                           PageSizeCase{62 * kLength + 565, IsamErrPageSizeUneven},
                                           PageSizeCase{0, IsamErrPageSizeUneven}),
                         [](const auto& info) { return std::to_string(info.param.pageSize); });

TEST_F(BtreeTest, FreePageBeyondTheFileFailsTheAllocation) {
  CreateAndOpen({{kLength, false}});
  InsertOk(kKey, 1, "A");
  EraseOk(kKey, 1, "A");  // page 1 is now the free chain
  Close();
  IndexImage image(kIndexName, Lengths());
  // The file has only rows 0 and 1, so page 1000 lies far behind its end. The count of 1 keeps the
  // chain from looking empty.
  image.PutInt32(image.SlotOffset(kKey) + kHeaderFirstFree, 1000);
  image.PutInt32(image.SlotOffset(kKey) + kHeaderFreeCount, 1);
  ASSERT_TRUE(image.Save());
  if (!OpenOrRefuse(fb_)) return;
  // The tree is empty, so this insert needs a new root page and turns to the free chain for it.
  int16_t error = InsertError(kKey, 2, "B");
  // Either error will do: the page number may be refused at once, or the read of that page may
  // come up short. In both cases the file must not grow to reach page 1000.
  EXPECT_TRUE(error == kMustRebuild || error == kShortRead) << error;
  Close();
  EXPECT_EQ(std::filesystem::file_size(kIndexName), image.Size());
}

}  // namespace
}  // namespace btree_test
