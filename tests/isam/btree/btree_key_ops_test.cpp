// The key operations seen through their results: key order, duplicates,
// key lengths, the errors of each operation and the next-key walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "isam/btree/btree.h"
#include "isam/dos/status.h"
#include "isam/fileblock/fileblock.h"
#include "tests/isam/btree/btree_fixture.h"

namespace btree_test {
namespace {

// The constants are positions in the list given to CreateAndOpen, counted from 1, so the two must
// change together.
class KeyOpsTest : public BtreeTest {
 protected:
  static constexpr uint16_t kUnique = 1;  // length 10
  static constexpr uint16_t kDups = 2;    // length 10, duplicates
  static constexpr uint16_t kLong = 3;    // length 30
  void SetUp() override {
    BtreeTest::SetUp();
    CreateAndOpen({{10, false}, {10, true}, {30, false}});
  }
};

TEST_F(KeyOpsTest, DuplicatesAreOrderedByRecordNumber) {
  // The higher record goes in first, so finding 3 ahead of 7 below shows ordering by record and
  // not by time of insertion.
  InsertOk(kDups, 7, "SMITH");
  InsertOk(kDups, 3, "SMITH");
  EXPECT_EQ(LocateOk(kDups, "SMITH"), 3);
  EXPECT_EQ(InsertError(kDups, 3, "SMITH"), kDuplicateKey);
  // The string is there with records 3 and 7, but in a key with duplicates the record must match
  // too.
  EXPECT_EQ(EraseError(kDups, 5, "SMITH"), kEraseNotFound);

  IndexImage image = Image();
  Page page = image.ReadPage(kDups, 1);
  ASSERT_EQ(page.count, 2);
  EXPECT_EQ(page.items[0].record, 3);
  EXPECT_EQ(page.items[1].record, 7);
  EXPECT_EQ(image.Header(kDups).entries, 2);
  EXPECT_EQ(image.Header(kDups).duplicates, 1);

  EraseOk(kDups, 3, "SMITH");
  EXPECT_EQ(LocateOk(kDups, "SMITH"), 7);
}

TEST_F(KeyOpsTest, RecordNumbersOfDuplicatesCompareSigned) {
  for (int32_t r : {1, -1, 0, INT32_MIN, INT32_MAX}) InsertOk(kDups, r, "X");
  std::vector<Entry> walked = Walk(kDups);
  std::vector<Entry> expected = {{"X", INT32_MIN}, {"X", -1}, {"X", 0}, {"X", 1}, {"X", INT32_MAX}};
  EXPECT_EQ(walked, expected);
  // Locate answers 0 although -1 and INT32_MIN stand before it with the same string, so it does
  // not give the smallest signed record here. The model test draws its records from 1 upwards,
  // where this difference cannot show.
  EXPECT_EQ(LocateOk(kDups, "X"), 0);
}

TEST_F(KeyOpsTest, WithoutDuplicatesTheStringAloneIdentifiesTheEntry) {
  InsertOk(kUnique, 3, "SMITH");
  EXPECT_EQ(InsertError(kUnique, 7, "SMITH"), kDuplicateKey);
  EXPECT_EQ(LocateOk(kUnique, "SMITH"), 3);
  // Record 99 was never stored; the erase still removes the entry of record 3, because a key
  // without duplicates ignores the record.
  EraseOk(kUnique, 99, "SMITH");
  EXPECT_EQ(LocateError(kUnique, "SMITH"), kKeyNotFound);
  EXPECT_EQ(Image().Header(kUnique).entries, 0);
}

TEST_F(KeyOpsTest, KeyStringsCompareAsUnsignedBytesThenByLength) {
  // The list is the expected order. The empty string comes before the single zero byte because a
  // prefix sorts first, and 80h comes after 7Fh, which a comparison of signed characters would
  // reverse.
  const std::vector<std::string> sorted = {
      "", std::string(1, '\0'), "A", "AB", "B", "Z", "a", "z", "\x7f", "\x80", "\x80\x01", "\xff"};
  std::vector<std::string> order = sorted;
  // A fixed seed gives a repeatable shuffle, and the shuffled inserts keep the sorted result from
  // being mere insertion order.
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  for (size_t i = 0; i < order.size(); ++i) InsertOk(kUnique, int32_t(i + 1), order[i]);
  std::vector<Entry> walked = Walk(kUnique);
  ASSERT_EQ(walked.size(), sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(walked[i].key, sorted[i]) << i;
  // The page holds them in the same order.
  Page page = Image().ReadPage(kUnique, 1);
  ASSERT_EQ(page.count, sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(page.items[i].key, sorted[i]) << i;
}

// Byte 20 of the data file: set by the first change after a flush.
uint8_t InUseMarker() {
  // The image class serves only as a byte reader here, hence the empty list of key lengths. It
  // reads the file without a sync, which would clear the marker.
  return IndexImage(kDataName, {}).ByteAt(20);
}

TEST_F(KeyOpsTest, KeyLongerThanTheKeyLengthIsRejected) {
  // 12 and then 11 characters against a key length of 10, so the second call tests the first
  // length over the limit.
  EXPECT_EQ(InsertError(kUnique, 1, "ABCDEFGHIJKL"), kKeyTooLong);
  EXPECT_EQ(InsertError(kUnique, 1, "ABCDEFGHIJK"), kKeyTooLong);
  // Must be read before Image(), whose sync would set the marker to 0 in any case.
  EXPECT_EQ(InUseMarker(), 0) << "rejected before any change";
  IndexImage image = Image();
  // No root and no allocated page: the refused inserts left the tree as it was created.
  EXPECT_EQ(image.Header(kUnique).root, 0);
  EXPECT_EQ(image.Header(kUnique).allocated, 0);
  InsertOk(kUnique, 1, "ABCDEFGHIJ");
  EXPECT_EQ(LocateOk(kUnique, "ABCDEFGHIJ"), 1);
  // A longer search string is a different, greater string.
  EXPECT_EQ(LocateError(kUnique, "ABCDEFGHIJK"), kKeyNotFound);
}

TEST_F(KeyOpsTest, KeysAreCutToThirtyCharacters) {
  // 26 letters and 4 digits make exactly 30. The strings below that add a character differ from it
  // only at position 31 and so name the same entry.
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  InsertOk(kLong, 4, thirty);
  EXPECT_EQ(LocateOk(kLong, thirty + "X"), 4);
  EXPECT_EQ(InsertError(kLong, 5, thirty + "Y"), kDuplicateKey);
  EraseOk(kLong, 4, thirty + "Z");
  EXPECT_EQ(LocateError(kLong, thirty), kKeyNotFound);
  InsertOk(kLong, 6, thirty + "Q");
  Page page = Image().ReadPage(kLong, 1);
  ASSERT_EQ(page.count, 1);
  EXPECT_EQ(page.items[0].lengthByte, 30);
  EXPECT_EQ(page.items[0].key, thirty);
}

TEST_F(KeyOpsTest, KeyNumberOutsideOneToTheKeyCountIsRejected) {
  InsertOk(kUnique, 1, "A");
  // With three keys, 4 is the first number too high, and 65535 is the largest the type holds.
  for (uint16_t k : {uint16_t(0), uint16_t(4), uint16_t(100), uint16_t(65535)}) {
    SCOPED_TRACE(k);
    int32_t r = 0;
    EXPECT_EQ(InsertError(k, 1, "B"), kBadKeyNumber);
    EXPECT_EQ(EraseError(k, 1, "A"), kBadKeyNumber);
    EXPECT_EQ(LocateError(k, "A", &r), kBadKeyNumber);
    BTResetKeyPath(fb_, k);
    EXPECT_FALSE(IsamSucceeded);
    EXPECT_EQ(IsamErrorNum, kBadKeyNumber);
  }
  EXPECT_EQ(InUseMarker(), 1) << "the insert of A";
  // The insert of A has already set the marker, so refused calls could not be seen to leave it
  // alone. The sync brings it back to 0 before they are repeated.
  Sync();
  EXPECT_EQ(InsertError(0, 1, "B"), kBadKeyNumber);
  EXPECT_EQ(EraseError(0, 1, "A"), kBadKeyNumber);
  EXPECT_EQ(InUseMarker(), 0) << "rejected at entry";
  EXPECT_EQ(LocateOk(kUnique, "A"), 1);
}

TEST_F(KeyOpsTest, LocateOfAMissingStringFails) {
  EXPECT_EQ(LocateError(kUnique, "A"), kKeyNotFound) << "empty tree";
  EXPECT_EQ(LocateError(kDups, "A"), kKeyNotFound) << "empty tree";
  // Even values from 0 to 198 leave a gap at each odd one. 100 entries exceed the 62 a page of
  // this key length takes, so the searches below run through more than one page.
  for (int v = 0; v < 200; v += 2) {
    InsertOk(kUnique, v + 1, Num(v));
    InsertOk(kDups, v + 1, Num(v));
  }
  int32_t r = 0;
  // 51 falls between two stored values and 500 lies above them all, which are two different ways
  // to miss.
  EXPECT_EQ(LocateError(kUnique, Num(51), &r), kKeyNotFound);
  EXPECT_EQ(LocateError(kUnique, Num(500), &r), kKeyNotFound);
  EXPECT_EQ(LocateError(kDups, Num(500), &r), kKeyNotFound) << "past the last entry";
  // With duplicates the record number of the next entry is still delivered.
  EXPECT_EQ(LocateError(kDups, Num(51), &r), kKeyNotFound);
  // The next entry above 51 is 52, stored with record 53.
  EXPECT_EQ(r, 53);
  // The search string is "005", which begins "0050" and "0052" but equals neither.
  EXPECT_EQ(LocateError(kDups, Num(52).substr(0, 3), &r), kKeyNotFound) << "a prefix";
  EXPECT_EQ(LocateOk(kDups, Num(52)), 53);
}

TEST_F(KeyOpsTest, EraseOfAMissingEntryFailsAndLeavesTheTree) {
  for (int v = 0; v < 100; ++v) InsertOk(kDups, v + 1, Num(v));
  // Taking this image also syncs, so the marker of 1 seen below comes from the failed erases and
  // not from the inserts.
  IndexImage before = Image();
  EXPECT_EQ(EraseError(kDups, 1, "XYZ"), kEraseNotFound);
  // Num(0) was stored with record 1.
  EXPECT_EQ(EraseError(kDups, 2, Num(0)), kEraseNotFound) << "string there, record not";
  EXPECT_EQ(EraseError(kUnique, 1, Num(0)), kEraseNotFound) << "empty tree";
  EXPECT_EQ(InUseMarker(), 1) << "the failed erase marks the fileblock modified";
  // Taken after the marker is read, since the sync in it resets the marker.
  IndexImage after = Image();
  ASSERT_EQ(before.Size(), after.Size());
  EXPECT_EQ(ScanKey(before, kDups, true).entries, ScanKey(after, kDups, true).entries);
  EXPECT_TRUE(ScanKey(after, kDups, true).faults.empty());
}

TEST_F(KeyOpsTest, WalkReturnsEveryEntryInOrderThenRunsOut) {
  std::mt19937 random(11);
  // The set drops repeated numbers, which a unique key would refuse, and its order is the order
  // the walk must give.
  std::set<std::string> strings;
  while (strings.size() < 2000) strings.insert(Num(int(random() % 100000), 6));
  std::vector<std::string> order(strings.begin(), strings.end());
  std::shuffle(order.begin(), order.end(), random);
  for (const std::string& s : order) InsertOk(kUnique, std::stoi(s) + 1, s);
  // Depth 2 makes sure that the walk has to pass from leaf to leaf and deliver the separators in
  // the root between them.
  ASSERT_EQ(ScanKey(Image(), kUnique, false).depth, 2);

  int16_t end = 0;
  std::vector<Entry> walked = Walk(kUnique, &end);
  EXPECT_EQ(end, kNoMoreKeys);
  ASSERT_EQ(walked.size(), strings.size());
  auto it = strings.begin();
  for (const Entry& e : walked) {
    ASSERT_EQ(e.key, *it);
    ASSERT_EQ(e.record, std::stoi(*it) + 1);
    ++it;
  }
  // After running out the path stands before the first entry again.
  std::string s;
  int32_t r = 0;
  isam::ResetStatus();
  ASSERT_TRUE(isam::NextKey(fb_, kUnique, s, r));
  EXPECT_EQ(s, *strings.begin());
}

TEST_F(KeyOpsTest, WalkFromALocateStartsAfterTheLocatedString) {
  for (int v = 0; v < 500; v += 5) InsertOk(kUnique, v + 1, Num(v));
  std::string s;
  int32_t r = 0;
  // The values run in steps of 5, so 250 is an entry itself and the next step must give 255 with
  // record 256.
  LocateOk(kUnique, Num(250));
  isam::ResetStatus();
  ASSERT_TRUE(isam::NextKey(fb_, kUnique, s, r));
  EXPECT_EQ(s, Num(255));
  EXPECT_EQ(r, 256);
  // After a failed locate: the first entry above the string.
  EXPECT_EQ(LocateError(kUnique, Num(312)), kKeyNotFound);
  isam::ResetStatus();
  ASSERT_TRUE(isam::NextKey(fb_, kUnique, s, r));
  EXPECT_EQ(s, Num(315));
  // The empty string is not stored and sorts below everything, so the failed locate leaves the
  // path before the first entry.
  EXPECT_EQ(LocateError(kUnique, ""), kKeyNotFound);
  isam::ResetStatus();
  ASSERT_TRUE(isam::NextKey(fb_, kUnique, s, r));
  EXPECT_EQ(s, Num(0));
}

TEST_F(KeyOpsTest, WalkRelocatesAfterTheTreeChanged) {
  for (int v = 0; v < 1000; v += 10) InsertOk(kUnique, v + 1, Num(v));
  std::vector<std::string> seen;
  BTResetKeyPath(fb_, kUnique);
  std::string s;
  int32_t r = 0;
  // About 150 entries can be met, so 1000 steps only stop a walk that would never end. The check
  // for kNoMoreKeys after the loop tells the two endings apart.
  for (int step = 0; step < 1000; ++step) {
    isam::ResetStatus();
    if (!isam::NextKey(fb_, kUnique, s, r)) break;
    seen.push_back(s);
    // Changes around the position invalidate the path every time.
    int v = std::stoi(s);
    // Inserts just ahead of the position and erases just behind it: at 60 the entry 65 is added
    // and 50 removed. The added values are odd, so they meet neither condition when the walk
    // reaches them.
    if (v % 20 == 0) InsertOk(kUnique, v + 6, Num(v + 5));
    if (v >= 20 && v % 30 == 0) EraseOk(kUnique, v - 9, Num(v - 10));
  }
  EXPECT_EQ(IsamErrorNum, kNoMoreKeys);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // No two neighbours are equal, so relocating never returned an entry a second time.
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
  // Every entry inserted ahead of the position was met.
  for (int v = 0; v < 1000; v += 20)
    EXPECT_TRUE(std::binary_search(seen.begin(), seen.end(), Num(v + 5))) << v;
}

TEST_F(KeyOpsTest, WalkWithALostPathFailsWhenRelocatingIsOff) {
  Close();
  // The switch has to be off while the block is opened. It is turned on again before the walk,
  // which fails all the same, so the setting at opening is the one that counts. Later tests find
  // it on.
  isam::IsamRelocate = false;
  Open();
  isam::IsamRelocate = true;
  for (int v = 0; v < 10; ++v) InsertOk(kUnique, v + 1, Num(v));
  std::string s;
  int32_t r = 0;
  LocateOk(kUnique, Num(3));
  // An insert far from the located entry is enough to lose the path.
  InsertOk(kUnique, 100, Num(99));
  isam::ResetStatus();
  EXPECT_FALSE(isam::NextKey(fb_, kUnique, s, r));
  EXPECT_EQ(IsamErrorNum, kPathLost);
  // A fresh path works again.
  BTResetKeyPath(fb_, kUnique);
  isam::ResetStatus();
  EXPECT_TRUE(isam::NextKey(fb_, kUnique, s, r));
  EXPECT_EQ(s, Num(0));
}

}  // namespace
}  // namespace btree_test
