// The rebuild's main paths: compaction, the indexes built anew, the
// progress calls, the record filter, and the shapes of data file it meets.
#include "isam/rebuild/rebuild.h"

#include <cstring>
#include <set>

#include "tests/isam/rebuild/rebuild_fixture.h"
#include "tests/support/index_dump.h"

namespace {

const Bytes kA = MakeRecord({"SMITH JOHN", "K0001", "GRP1", "alpha"});
const Bytes kB = MakeRecord({"  LEADING BLANKS", "K0002", "GRP2", "bravo"});
const Bytes kC = MakeRecord({"ADAMS", "", "GRP1", "charlie"});  // empty key 2
const Bytes kD = MakeRecord({"ZACHARIAS BARTHOLOMEW WILLIAMSON", "K0004", "GRP1", "delta"});
// Erased records: their keys repeat live ones and must not count.
const Bytes kErasedLast = MakeRecord({"SMITH JOHN", "K0001", "GRP1", "gone", -1});
// The status is positive here and negative in the block above, so a filter that looks only at the
// sign would let one of them through. Its key 2 repeats that of kB.
const Bytes kErasedLink = MakeRecord({"GHOST", "K0002", "GRP9", "gone", 2});
// Only the highest byte of the 32-bit status is set. A filter that reads just the low byte or the
// low 16 bits would see zero and keep the record.
const Bytes kErasedHighByte = MakeRecord({"HIGH BYTE", "K0009", "GRP9", "gone", 0x01000000});

// Erased blocks lie between the live ones and at the end, so live records change their numbers: kB
// moves from block 3 to record 2, kC from 5 to 3, kD from 6 to 4. An index that still held old
// block numbers would not match.
const std::vector<Bytes> kOldBlocks = {kA, kErasedLast, kB, kErasedLink, kC, kD, kErasedHighByte};
const std::vector<Bytes> kLive = {kA, kB, kC, kD};

// Lists whatever the current directory holds, so a test can compare the whole set and notice a
// leftover MAIN.SAV or an unwanted MAIN.MSG.
std::set<std::string> FilesHere() {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names.insert(e.path().filename().string());
  return names;
}

// The parameter says whether a progress procedure is set; the files produced must be the same
// either way.
class RebuildMainTest : public RebuildTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RebuildMainTest, CompactsLiveRecordsInOrderAndBuildsEveryIndex) {
  WriteFile("MAIN.DAT", OldDataFile(kOldBlocks));
  if (GetParam()) IsamProgressProc = RecordProgress;

  BTRegenerateDefault("MAIN", kRecLen, 3, TestKeyDefs(), TestKeyBuilder);

  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadFile("MAIN.DAT"), NewDataFile(kLive));
  EXPECT_TRUE(IndexesMatch("MAIN.IX", kLive));
  // The exact set also shows that neither a saved file nor a report stays behind after a rebuild
  // without duplicates.
  EXPECT_EQ(FilesHere(), (std::set<std::string>{"MAIN.DAT", "MAIN.IX"}));
  EXPECT_EQ(keyBuilderCalls, 12);  // once per live record and key
  // Seven calls for the blocks read, erased ones included, then 4 live records times 3 keys.
  EXPECT_EQ(progressCalls.size(), GetParam() ? 7u + 12u : 0u);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutProgress, RebuildMainTest, ::testing::Bool());

// Copy phase: one call per block read, with the counts so far; key phase:
// one call per live record and key, the written count starting again at 0.
TEST_F(RebuildTest, ProgressCallsCountBlocksReadAndRecordsWritten) {
  WriteFile("MAIN.DAT", OldDataFile(kOldBlocks));
  IsamProgressProc = RecordProgress;

  BTRegenerateDefault("MAIN", kRecLen, 3, TestKeyDefs(), TestKeyBuilder);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;

  struct Expected {
    int16_t key;
    int32_t readOrRecord, written;
    const Bytes* record;  // nullptr: the filter passed the block over
  };
  // Block 2 is erased, so the read count goes to 2 while the written count stays at 1; block 3 is
  // kept and raises both, to 3 and 2.
  std::vector<Expected> expected = {{0, 1, 1, &kA},     {0, 2, 1, nullptr}, {0, 3, 2, &kB},
                                    {0, 4, 2, nullptr}, {0, 5, 3, &kC},     {0, 6, 4, &kD},
                                    {0, 7, 4, nullptr}};
  for (int16_t k = 1; k <= 3; ++k)
    for (int32_t r = 1; r <= 4; ++r) expected.push_back({k, r, r, &kLive[r - 1]});
  // This must be an ASSERT: the loop below indexes progressCalls by the expected size and would
  // run past its end if calls were lacking.
  ASSERT_EQ(progressCalls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i + 1));
    EXPECT_EQ(progressCalls[i].key, expected[i].key);
    EXPECT_EQ(progressCalls[i].readOrRecord, expected[i].readOrRecord);
    EXPECT_EQ(progressCalls[i].written, expected[i].written);
    // The record handed over has the full length even for a block that was passed over; its
    // contents are compared only for kept records.
    EXPECT_EQ(progressCalls[i].record.size(), size_t{kRecLen});
    if (expected[i].record) {
      EXPECT_EQ(progressCalls[i].record, *expected[i].record);
    }
  }
}

// The three calls all carry key 0, which shows that they come from the copy phase and that the key
// phase made none.
TEST_F(RebuildTest, OnlyErasedRecordsGiveAnEmptyFileblockWithoutKeyCalls) {
  WriteFile("MAIN.DAT", OldDataFile({kErasedLast, kErasedLink, kErasedHighByte}));
  IsamProgressProc = RecordProgress;

  BTRegenerateDefault("MAIN", kRecLen, 3, TestKeyDefs(), TestKeyBuilder);

  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadFile("MAIN.DAT"), NewDataFile({}));
  EXPECT_TRUE(IndexesMatch("MAIN.IX", {}));
  EXPECT_EQ(keyBuilderCalls, 0);
  ASSERT_EQ(progressCalls.size(), 3u);
  for (const ProgressCall& call : progressCalls) {
    EXPECT_EQ(call.key, 0);
    EXPECT_EQ(call.written, 0);
  }
  EXPECT_FALSE(Exists("MAIN.SAV"));
}

class RebuildTrailingBlockTest : public RebuildTest,
                                 public ::testing::WithParamInterface<size_t> {};

// The parameter is the number of bytes present of a third block. That block is a live record with
// keys of its own, so taking it in by mistake would show in both the data file and the indexes.
TEST_P(RebuildTrailingBlockTest, IncompleteLastBlockIsIgnored) {
  Bytes file = OldDataFile({kA, kB});
  Bytes tail = MakeRecord({"TAIL", "K0099", "GRP1", "partial"});
  file.insert(file.end(), tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(GetParam()));
  WriteFile("MAIN.DAT", file);

  BTRegenerateDefault("MAIN", kRecLen, 3, TestKeyDefs(), TestKeyBuilder);

  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadFile("MAIN.DAT"), NewDataFile({kA, kB}));
  EXPECT_TRUE(IndexesMatch("MAIN.IX", {kA, kB}));
  EXPECT_FALSE(Exists("MAIN.SAV"));
}

// The sizes run from a single byte to one byte short of a whole record.
INSTANTIATE_TEST_SUITE_P(TailSizes, RebuildTrailingBlockTest,
                         ::testing::Values(size_t{1}, size_t{21}, size_t{kRecLen - 1}));

// A filter that widens 68-byte records to 90 bytes and drops some.
constexpr int32_t kOldLen = 68;
constexpr int32_t kNewLen = 90;
// The filter is a plain function without a context argument, so it passes the length it was given
// to the test through this variable.
uint16_t filterSawLength = 0;

// Returning false drops the record before anything is written to newRecord. Otherwise the 68 old
// bytes are copied and bytes 68 to 89 are filled with 'N', so newRecord must have room for 90
// bytes. The + 1 steps over the byte that precedes the key text.
bool WidenUnlessSkipped(const void* oldRecord, void* newRecord, uint16_t oldRecordLength) {
  filterSawLength = oldRecordLength;
  const auto* old = static_cast<const uint8_t*>(oldRecord);
  if (std::memcmp(old + kKeyField[1] + 1, "SKIP", 4) == 0) return false;
  std::memcpy(newRecord, oldRecord, oldRecordLength);
  std::memset(static_cast<uint8_t*>(newRecord) + kOldLen, 'N', kNewLen - kOldLen);
  return true;
}

// Builds what WidenUnlessSkipped should produce for a kept record, the old 68 bytes followed by 22
// times 'N', without calling the filter itself.
Bytes Widened(const TestRecord& r) {
  Bytes b = MakeRecord(r, kOldLen);
  b.resize(kNewLen, 'N');
  return b;
}

TEST_F(RebuildTest, RecordFilterMakesTheNewRecordsFromTheOld) {
  TestRecord one{"ONE", "K1", "G", ""}, skip{"SKIP ME", "K2", "G", ""},
      three{"THREE", "K3", "G", ""};
  WriteFile("MAIN.DAT", OldDataFile({MakeRecord(one, kOldLen), MakeRecord(skip, kOldLen),
                                     MakeRecord(three, kOldLen)},
                                    kOldLen));

  // The new length comes before the key definitions and the old length after them; swapping the
  // two would make the rebuild read blocks of 90 bytes from a file of 68-byte records.
  BTRegenerateFileBlock("MAIN", kNewLen, 3, TestKeyDefs(), kOldLen, TestKeyBuilder,
                        WidenUnlessSkipped);

  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  // The filter must be told the length of the old record, 68, and not that of the buffer it fills.
  EXPECT_EQ(filterSawLength, kOldLen);
  std::vector<Bytes> expected = {Widened(one), Widened(three)};
  EXPECT_EQ(ReadFile("MAIN.DAT"), NewDataFile(expected, kNewLen));
  EXPECT_TRUE(IndexesMatch("MAIN.IX", expected));
}

// The key definitions and the key builder are still passed, but a key count of 0 must keep them
// unused: no builder call and no MAIN.IX.
TEST_F(RebuildTest, WithoutKeysOnlyTheDataFileIsRebuilt) {
  WriteFile("MAIN.DAT", OldDataFile(kOldBlocks));

  BTRegenerateDefault("MAIN", kRecLen, 0, TestKeyDefs(), TestKeyBuilder);

  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadFile("MAIN.DAT"), NewDataFile(kLive, kRecLen, 0));
  EXPECT_EQ(FilesHere(), (std::set<std::string>{"MAIN.DAT"}));
  EXPECT_EQ(keyBuilderCalls, 0);
}

// The erased records repeat SMITH JOHN and K0001, and live records share GRP1 in key 3, yet none
// of this counts as a duplicate to report. The existing report must therefore be neither rewritten
// nor removed.
TEST_F(RebuildTest, WithoutDuplicatesAnOldReportStaysUnchanged) {
  WriteFile("MAIN.DAT", OldDataFile(kOldBlocks));
  Bytes oldReport = {'o', 'l', 'd', '\r', '\n', 0x1A};
  WriteFile("MAIN.MSG", oldReport);

  BTRegenerateDefault("MAIN", kRecLen, 3, TestKeyDefs(), TestKeyBuilder);

  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadFile("MAIN.MSG"), oldReport);
}

struct KeepCase {
  int32_t status;
  bool kept;
};

class KeepLiveRecordTest : public ::testing::TestWithParam<KeepCase> {};

// Every byte of the status counts; a kept record is copied for the old
// length only.
TEST_P(KeepLiveRecordTest, KeepsOnlyRecordsWithStatusZero) {
  Bytes old = MakeRecord({"NAME", "K", "G", "payload", GetParam().status});
  old.resize(20);
  // The new buffer is ten bytes longer than the old record and prefilled, so a copy beyond the 20
  // bytes asked for would overwrite some of the 0xAA bytes expected at the end.
  Bytes fresh(30, 0xAA);
  EXPECT_EQ(isam::KeepLiveRecord(old.data(), fresh.data(), 20), GetParam().kept);
  if (GetParam().kept) {
    Bytes expected = old;
    expected.resize(30, 0xAA);
    EXPECT_EQ(fresh, expected);
  }
}

// The last four cases set one bit in a different byte of the status each, so a comparison that
// leaves out a byte fails on one of them.
INSTANTIATE_TEST_SUITE_P(Statuses, KeepLiveRecordTest,
                         ::testing::Values(KeepCase{0, true}, KeepCase{-1, false},
                                           KeepCase{1, false}, KeepCase{0x100, false},
                                           KeepCase{0x10000, false}, KeepCase{0x1000000, false}));

}  // namespace
