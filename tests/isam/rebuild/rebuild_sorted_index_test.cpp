// The sorted build of the indexes against the key-by-key build, which the
// rebuild falls back to when the free memory cannot hold the sort: both
// must drop the same records, write the same report, make the same
// progress calls and key builder calls, end with the same error, and
// leave trees of the same entries. The sorted trees must also be trees
// that the key operations read and extend.
#include "isam/rebuild/rebuild_sorted_index.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "platform/process.h"
#include "tests/isam/rebuild/rebuild_fixture.h"
#include "tests/support/index_image.h"

namespace {

using btree_test::IndexImage;
using btree_test::KeyHeader;
using btree_test::TreeScan;

// Enough for the record buffers and the fileblock, too little for a sort.
constexpr int32_t kShortMemory = 64 * 1024;
const std::vector<int> kLengths = {30, 10, 8};

// The shape of one index as the file holds it.
struct Shape {
  TreeScan scan;
  KeyHeader header{};
  int pages = 0;
  int fullest = 0;        // most items of a page
  double leafFill = 0.0;  // mean items of a leaf, the root excepted
};

struct Outcome {
  bool succeeded = false;
  int16_t error = 0;
  Bytes data, report;
  bool reported = false;
  std::vector<ProgressCall> progress;
  int builderCalls = 0;
  std::vector<Shape> keys;
  std::vector<std::string> rowFaults;
};

Shape ShapeOf(const IndexImage& image, int k) {
  Shape s;
  s.scan = btree_test::ScanKey(image, k, kKeyDuplicates[k - 1]);
  s.header = image.Header(k);
  s.pages = s.header.allocated;
  int leaves = 0, leafItems = 0;
  for (int32_t p = 1; p <= s.pages; ++p) {
    btree_test::Page page = image.ReadPage(k, p);
    s.fullest = std::max<int>(s.fullest, page.count);
    if (page.leftmost == 0 && p != s.header.root) ++leaves, leafItems += page.count;
  }
  s.leafFill = leaves ? double(leafItems) / leaves : 0.0;
  return s;
}

Outcome Rebuild(const Bytes& file, bool keyByKey, size_t stopAt) {
  for (const char* name : {"MAIN.DAT", "MAIN.IX", "MAIN.SAV", "MAIN.MSG"})
    std::filesystem::remove(name);
  WriteFile("MAIN.DAT", file);
  progressCalls.clear();
  keyBuilderCalls = 0;
  progressStopAt = stopAt;
  IsamProgressProc = RecordProgress;
  if (keyByKey) platform::SetFreeMemory(kShortMemory);
  BTRegenerateDefault("MAIN", kRecLen, 3, TestKeyDefs(), TestKeyBuilder);
  Outcome o;
  o.succeeded = IsamSucceeded;
  o.error = IsamErrorNum;
  platform::SetFreeMemory(-1);
  IsamProgressProc = nullptr;
  o.data = ReadFile("MAIN.DAT");
  o.reported = Exists("MAIN.MSG");
  o.report = ReadFile("MAIN.MSG");
  o.progress = progressCalls;
  o.builderCalls = keyBuilderCalls;
  IndexImage image("MAIN.IX", kLengths);
  for (int k = 1; k <= 3; ++k) o.keys.push_back(ShapeOf(image, k));
  o.rowFaults = btree_test::CheckRows(image);
  return o;
}

std::string Number(uint32_t i, uint32_t salt) {
  uint32_t x = (i + salt) * 2654435761u;
  return std::to_string(100000 + (x ^ (x >> 13)) % 900000);
}

// Records in random key order: every eleventh erased, key 3 repeating.
std::vector<TestRecord> Records(int count) {
  std::vector<TestRecord> r;
  for (int i = 1; i <= count; ++i)
    r.push_back({"CALLER " + Number(i, 1) + "-" + std::to_string(i), "K" + Number(i, 2),
                 "G" + std::to_string(i % 7), "rec " + std::to_string(i), i % 11 == 5 ? -1 : 0});
  return r;
}

struct SortedCase {
  const char* name;
  int records;
  void (*change)(std::vector<TestRecord>&);
  size_t stopAt;  // the progress call that stops the rebuild; 0: none
};

void NoChange(std::vector<TestRecord>&) {}
void AllErased(std::vector<TestRecord>& r) {
  for (TestRecord& t : r) t.status = 7;
}
// About one record in fifty repeats an earlier record's unique key 1.
void RepeatedKey1(std::vector<TestRecord>& r) {
  for (size_t i = 20; i < r.size(); i += 50) r[i].key1 = r[i - 13].key1;
}
// Repeats of the unique key 2 remove records already entered in key 1.
void RepeatedKey2(std::vector<TestRecord>& r) {
  for (size_t i = 30; i < r.size(); i += 40) r[i].key2 = r[i - 29].key2;
  r.back().key2 = r.front().key2;
}
// Empty texts are entries like any other: the unique key keeps the first.
void EmptyKeys(std::vector<TestRecord>& r) {
  for (size_t i = 3; i < r.size(); i += 9) r[i].key2 = r[i].key3 = "";
}
// Unsigned byte order, texts that are prefixes of others, and zero bytes.
void ByteOrder(std::vector<TestRecord>& r) {
  const std::string texts[] = {"AB", std::string("AB\0", 3), "ABC", "\x80", "\xFF\xFE",
                               "a",  std::string("\0", 1)};
  for (size_t i = 0; i < r.size(); ++i)
    r[i].key1 = texts[i % 7] + r[i].key1.substr(7), r[i].key3 = texts[i % 7];
}
void OneText(std::vector<TestRecord>& r) {
  for (TestRecord& t : r) t.key3 = "SAME";
}
// An 11-character text in the middle of key 2, whose length is 10.
void LongKey2(std::vector<TestRecord>& r) {
  RepeatedKey1(r);
  r[r.size() / 2 + 1].key2 = "K1234567890";  // a live record
}

class SortedBuildTest : public RebuildTest, public ::testing::WithParamInterface<SortedCase> {};

TEST_P(SortedBuildTest, MatchesTheKeyByKeyBuild) {
  std::vector<TestRecord> records = Records(GetParam().records);
  GetParam().change(records);
  std::vector<Bytes> blocks;
  for (const TestRecord& r : records) blocks.push_back(MakeRecord(r));
  Bytes file = OldDataFile(blocks);

  Outcome inserted = Rebuild(file, true, GetParam().stopAt);
  Outcome sorted = Rebuild(file, false, GetParam().stopAt);

  EXPECT_EQ(sorted.succeeded, inserted.succeeded);
  EXPECT_EQ(sorted.error, inserted.error);
  EXPECT_EQ(sorted.data, inserted.data);
  EXPECT_EQ(sorted.reported, inserted.reported);
  EXPECT_EQ(sorted.report, inserted.report);
  EXPECT_EQ(sorted.builderCalls, inserted.builderCalls);
  EXPECT_TRUE(sorted.progress == inserted.progress) << "progress calls differ";
  EXPECT_EQ(sorted.rowFaults, std::vector<std::string>{});
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE("key " + std::to_string(k + 1));
    const Shape &s = sorted.keys[k], &i = inserted.keys[k];
    EXPECT_EQ(s.scan.faults, std::vector<std::string>{});
    EXPECT_EQ(i.scan.faults, std::vector<std::string>{});
    EXPECT_TRUE(s.scan.entries == i.scan.entries) << "entries differ";
    EXPECT_EQ(s.header.entries, i.header.entries);
    // Inserts in random order fill pages less; none of these trees is near
    // a size where the inserted tree's fuller pages would save a level.
    EXPECT_LE(s.scan.depth, i.scan.depth);
    EXPECT_EQ(s.header.firstFree, -1);
    EXPECT_EQ(s.header.freeCount, 0);
    if (s.pages > 1) {
      EXPECT_LE(s.fullest, isam::kSortedFill);  // room in every page
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rebuilds, SortedBuildTest,
    ::testing::Values(
        SortedCase{"NoLiveRecord", 30, AllErased, 0}, SortedCase{"OneRecord", 1, NoChange, 0},
        SortedCase{"OneFullPage", 68, NoChange, 0},  // 62 live records
        SortedCase{"TwoLeaves", 69, NoChange, 0}, SortedCase{"ThreeLevels", 4000, NoChange, 0},
        SortedCase{"RepeatedUniqueKey1", 3000, RepeatedKey1, 0},
        SortedCase{"RepeatedUniqueKey2", 3000, RepeatedKey2, 0},
        SortedCase{"EmptyTexts", 700, EmptyKeys, 0}, SortedCase{"ByteOrder", 900, ByteOrder, 0},
        SortedCase{"OneTextInADuplicatesKey", 2000, OneText, 0},
        SortedCase{"KeyLongerThanItsIndex", 3000, LongKey2, 0},
        SortedCase{"ProgressStopsInKey2", 3000, RepeatedKey2, 3000 + 2730 + 1500},
        SortedCase{"ProgressStopsInKey1", 200, RepeatedKey1, 200 + 50}),
    [](const auto& info) { return std::string(info.param.name); });

// The leaves of a large sorted index hold the fill the build aims at, and
// the host's inserts and erases work on the tree as on any other.
TEST_F(RebuildTest, SortedIndexIsFilledAndExtendsLikeAnyOther) {
  std::vector<Bytes> blocks;
  for (const TestRecord& r : Records(20000)) blocks.push_back(MakeRecord(r));
  Outcome o = Rebuild(OldDataFile(blocks), false, 0);
  ASSERT_TRUE(o.succeeded) << o.error;
  for (const Shape& s : o.keys) {
    EXPECT_GE(s.leafFill, isam::kSortedFill - 1.0);
    EXPECT_LE(s.leafFill, double(isam::kSortedFill));
    EXPECT_EQ(s.scan.depth, 3);
  }

  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, "MAIN", false, false, false, false);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  std::set<std::pair<std::string, int32_t>> key3;
  for (const btree_test::Entry& e : o.keys[2].scan.entries) key3.insert({e.key, e.record});
  std::mt19937 random(5);
  for (int32_t r = 30001; r <= 36000; ++r) {
    std::string text = "G" + std::to_string(random() % 9);
    BTInsertKey(fb, 3, r, text);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
    key3.insert({text, r});
  }
  for (int i = 0; i < 4000; ++i) {
    auto at = std::next(key3.begin(), static_cast<long>(random() % key3.size()));
    BTEraseKey(fb, 3, at->second, at->first);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
    key3.erase(at);
  }
  int32_t found = 0;
  BTLocateKey(fb, 3, found, "G3");
  EXPECT_TRUE(IsamSucceeded);
  BTCloseFileBlock(fb);
  ASSERT_TRUE(IsamSucceeded);

  IndexImage image("MAIN.IX", kLengths);
  TreeScan scan = btree_test::ScanKey(image, 3, true);
  EXPECT_EQ(scan.faults, std::vector<std::string>{});
  std::vector<btree_test::Entry> expected;
  for (const auto& [text, r] : key3) expected.push_back({text, r});
  EXPECT_TRUE(scan.entries == expected);
  EXPECT_EQ(btree_test::CheckRows(image), std::vector<std::string>{});
}

}  // namespace
