// A key that must be unique and repeats: the later record leaves the
// fileblock and goes, with its key, to the report file.
#include <algorithm>

#include "tests/isam/rebuild/rebuild_fixture.h"
#include "tests/support/index_dump.h"

namespace {

// Eight live records; two erased blocks before them are compacted away, so
// the live records are numbered 1 to 8 after the copy.
std::vector<TestRecord> LiveRecords() {
  std::vector<TestRecord> records;
  for (int i = 1; i <= 8; ++i) {
    std::string n = std::to_string(i);
    records.push_back({"CALLER " + n, "K000" + n, "G" + std::to_string(i % 2), "data " + n});
  }
  return records;
}

std::vector<Bytes> OldBlocks(const std::vector<TestRecord>& live) {
  std::vector<Bytes> blocks;
  for (size_t i = 0; i < live.size(); ++i) {
    if (i == 1 || i == 5) blocks.push_back(MakeRecord({"ERASED", "KX", "G", "", -1}));
    blocks.push_back(MakeRecord(live[i]));
  }
  return blocks;
}

struct Duplicate {
  int key;
  int32_t record;
};

struct DuplicateCase {
  const char* what;
  void (*change)(std::vector<TestRecord>&);
  std::vector<Duplicate> removed;  // in the order they are found
  std::vector<const char*> keyTexts;
};

void PrintTo(const DuplicateCase& c, std::ostream* os) {
  *os << c.what;
}

std::string ReportEntry(const std::string& key, int number, const Bytes& record) {
  std::string entry = "Key " + key + "\r\n" + "with Number " + std::to_string(number) +
                      " duplicate!" + "\r\n" + "Dump follows" + "\r\n";
  return entry + std::string(record.begin(), record.end());
}

class RebuildDuplicateTest : public RebuildTest,
                             public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(RebuildDuplicateTest, LaterRecordIsReportedAndRemoved) {
  const DuplicateCase& c = GetParam();
  std::vector<TestRecord> live = LiveRecords();
  c.change(live);
  WriteFile("MAIN.DAT", OldDataFile(OldBlocks(live)));
  WriteFile("MAIN.MSG", Bytes(500, 'x'));  // emptied at the first duplicate
  IsamProgressProc = RecordProgress;

  BTRegenerateDefault("MAIN", kRecLen, 3, TestKeyDefs(), TestKeyBuilder);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;

  std::vector<Bytes> data;
  for (const TestRecord& r : live) data.push_back(MakeRecord(r));
  std::string report;
  int32_t firstFree = -1;
  for (size_t i = 0; i < c.removed.size(); ++i) {
    Bytes& record = data[static_cast<size_t>(c.removed[i].record - 1)];
    report += ReportEntry(c.keyTexts[i], c.removed[i].key, record);
    for (size_t b = 0; b < 4; ++b)
      record[b] = static_cast<uint8_t>(static_cast<uint32_t>(firstFree) >> (8 * b));
    firstFree = c.removed[i].record;
  }
  Bytes reportBytes = ReadFile("MAIN.MSG");
  EXPECT_EQ(std::string(reportBytes.begin(), reportBytes.end()), report);
  EXPECT_EQ(ReadFile("MAIN.DAT"),
            NewDataFile(data, kRecLen, 3, firstFree, static_cast<int32_t>(c.removed.size())));
  EXPECT_TRUE(IndexesMatch("MAIN.IX", data));  // no entry of a removed record, in any index
  EXPECT_FALSE(Exists("MAIN.SAV"));

  // Key phase: a call for every record still live when its key is built,
  // the duplicate's call without a count.
  std::vector<ProgressCall> keyCalls;
  std::copy_if(progressCalls.begin(), progressCalls.end(), std::back_inserter(keyCalls),
               [](const ProgressCall& call) { return call.key != 0; });
  size_t at = 0;
  for (int16_t k = 1; k <= 3; ++k) {
    int32_t written = 0;
    for (int32_t r = 1; r <= 8; ++r) {
      auto removedOn = std::find_if(c.removed.begin(), c.removed.end(),
                                    [&](const Duplicate& d) { return d.record == r; });
      if (removedOn != c.removed.end() && removedOn->key < k) continue;
      if (removedOn == c.removed.end() || removedOn->key != k) ++written;
      ASSERT_LT(at, keyCalls.size());
      EXPECT_EQ(keyCalls[at].key, k);
      EXPECT_EQ(keyCalls[at].readOrRecord, r) << "key " << k;
      EXPECT_EQ(keyCalls[at].written, written) << "key " << k << " record " << r;
      ++at;
    }
  }
  EXPECT_EQ(at, keyCalls.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RebuildDuplicateTest,
    ::testing::Values(DuplicateCase{"OnKey1",
                                    [](std::vector<TestRecord>& r) {
                                      r[6].key1 = r[2].key1 = "JONES MARY";
                                    },
                                    {{1, 7}},
                                    {"JONES MARY"}},
                      // Record 7 already has its key 1 entry when key 2 repeats; it goes too.
                      DuplicateCase{"OnKey2",
                                    [](std::vector<TestRecord>& r) { r[6].key2 = r[2].key2; },
                                    {{2, 7}},
                                    {"K0003"}},
                      // Keys compare as the key builder's text cut to 30 characters,
                      // leading blanks kept; the report shows the cut text.
                      DuplicateCase{"CutTo30Characters",
                                    [](std::vector<TestRecord>& r) {
                                      r[2].key1 = "  ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";
                                      r[6].key1 = "  ABCDEFGHIJKLMNOPQRSTUVWXYZ01XXXXX";
                                    },
                                    {{1, 7}},
                                    {"  ABCDEFGHIJKLMNOPQRSTUVWXYZ01"}},
                      // Two entries back to back; record 7, gone after key 1, is not
                      // looked at for key 2 although its key 2 repeats as well.
                      DuplicateCase{"TwoInOrderFound",
                                    [](std::vector<TestRecord>& r) {
                                      r[6].key1 = r[2].key1;
                                      r[6].key2 = r[1].key2;
                                      r[4].key2 = r[1].key2;
                                    },
                                    {{1, 7}, {2, 5}},
                                    {"CALLER 3", "K0002"}},
                      DuplicateCase{"EmptyKeysRepeat",
                                    [](std::vector<TestRecord>& r) { r[6].key2 = r[2].key2 = ""; },
                                    {{2, 7}},
                                    {""}}),
    [](const auto& info) { return std::string(info.param.what); });

// Index 1 keeps record 3 for the repeated key; neither index names record 7.
TEST_F(RebuildTest, FirstRecordKeepsTheRepeatedKey) {
  std::vector<TestRecord> live = LiveRecords();
  live[6].key2 = live[2].key2;
  WriteFile("MAIN.DAT", OldDataFile(OldBlocks(live)));

  BTRegenerateDefault("MAIN", kRecLen, 3, TestKeyDefs(), TestKeyBuilder);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;

  Bytes index = ReadFile("MAIN.IX");
  for (int k = 1; k <= 3; ++k) {
    IndexDump dump = DumpIndex(index, kKeyLengths, k);
    for (const IndexEntry& e : dump.entries) EXPECT_NE(e.record, 7) << "key " << k;
    EXPECT_EQ(dump.entries.size(), 7u);
  }
  IndexDump key2 = DumpIndex(index, kKeyLengths, 2);
  EXPECT_NE(std::find(key2.entries.begin(), key2.entries.end(), IndexEntry{"K0003", 3}),
            key2.entries.end());
}

// Key 1 of a record gives one text when its entry is made and another when
// it is to be erased again: the erase fails, and so does the rebuild.
int flakyCalls = 0;
std::string FlakyKeyBuilder(const void* record, int16_t keyNumber) {
  std::string text = TestKeyBuilder(record, keyNumber);
  if (keyNumber == 1 && text == "FLAKY" && ++flakyCalls > 1) return "FLAKY CHANGED";
  return text;
}

TEST_F(RebuildTest, FailedEraseOfADuplicatesKeyEndsTheRebuild) {
  std::vector<TestRecord> live = LiveRecords();
  live[6].key1 = "FLAKY";
  live[6].key2 = live[2].key2;
  WriteFile("MAIN.DAT", OldDataFile(OldBlocks(live)));
  flakyCalls = 0;

  BTRegenerateDefault("MAIN", kRecLen, 3, TestKeyDefs(), FlakyKeyBuilder);

  EXPECT_FALSE(IsamSucceeded);
  EXPECT_EQ(IsamErrorNum, IsamErrEraseKeyNotFound);
  EXPECT_EQ(flakyCalls, 2);
}

}  // namespace
