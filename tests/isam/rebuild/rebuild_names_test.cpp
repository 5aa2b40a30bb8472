// The name of a rebuild and the files it makes of it; the saved file of an
// interrupted rebuild and the copy to a save file on another device.
#include <set>

#include "platform/process.h"
#include "tests/isam/rebuild/rebuild_fixture.h"

namespace {

const Bytes kOne = MakeRecord({"ONE", "K1", "G", "first"});
const Bytes kTwo = MakeRecord({"TWO", "K2", "G", "second"});
const Bytes kTwoAgain = MakeRecord({"TWO", "K3", "G", "repeat"});  // a duplicate on key 1
const Bytes kThree = MakeRecord({"THREE", "K4", "G", "third"});
const std::vector<Bytes> kBlocks = {kOne, kTwo, kTwoAgain, kThree};

// The data file after the rebuild: the duplicate (record 3) erased.
std::vector<Bytes> RebuiltRecords() {
  Bytes erased = kTwoAgain;
  erased[0] = erased[1] = erased[2] = erased[3] = 0xFF;
  return {kOne, kTwo, erased, kThree};
}

std::set<std::string> FilesBelow(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) names.insert(e.path().lexically_relative(dir).generic_string());
  return names;
}

struct NameCase {
  const char* name;
  const char* data;
  const char* index;
  const char* saved;
  const char* report;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << '"' << c.name << '"';
}

class RebuildNameTest : public RebuildTest, public ::testing::WithParamInterface<NameCase> {};

// A first run stopped at its first progress call shows the saved file's
// name; the second run finds that file, finishes, and leaves exactly the
// data, index and report files.
TEST_P(RebuildNameTest, SplitsTheNameIntoDataIndexSaveAndReportFiles) {
  const NameCase& c = GetParam();
  std::filesystem::create_directories("SUB.D");
  Bytes original = OldDataFile(kBlocks);
  WriteFile(c.data, original);
  IsamProgressProc = RecordProgress;
  progressStopAt = 1;

  BTRegenerateDefault(c.name, kRecLen, 3, TestKeyDefs(), TestKeyBuilder);
  ASSERT_FALSE(IsamSucceeded);
  ASSERT_EQ(IsamErrorNum, IsamErrProgressStopped);
  EXPECT_EQ(ReadFile(c.saved), original);
  EXPECT_EQ(FilesBelow("."), (std::set<std::string>{c.data, c.index, c.saved}));

  progressStopAt = 0;
  BTRegenerateDefault(c.name, kRecLen, 3, TestKeyDefs(), TestKeyBuilder);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadFile(c.data), NewDataFile(RebuiltRecords(), kRecLen, 3, 3, 1));
  EXPECT_TRUE(IndexesMatch(c.index, RebuiltRecords()));
  EXPECT_EQ(FilesBelow("."), (std::set<std::string>{c.data, c.index, c.report}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, RebuildNameTest,
    ::testing::Values(
        NameCase{"MAIN", "MAIN.DAT", "MAIN.IX", "MAIN.SAV", "MAIN.MSG"},
        NameCase{"MAIN;KEYS", "MAIN.DAT", "KEYS.IX", "MAIN.SAV", "MAIN.MSG"},
        NameCase{"MAIN;KEYS;BACKUP", "MAIN.DAT", "KEYS.IX", "BACKUP.SAV", "MAIN.MSG"},
        NameCase{" MA IN ; KE YS ;BACK UP ", "MAIN.DAT", "KEYS.IX", "BACKUP.SAV", "MAIN.MSG"},
        // A save name equal to the index name counts as none.
        NameCase{"MAIN;KEYS;KEYS", "MAIN.DAT", "KEYS.IX", "MAIN.SAV", "MAIN.MSG"},
        NameCase{"MAIN.OLD;KEYS.X;BACKUP.Y", "MAIN.DAT", "KEYS.IX", "BACKUP.SAV", "MAIN.MSG"},
        NameCase{"SUB.D/MAIN", "SUB.D/MAIN.DAT", "SUB.D/MAIN.IX", "SUB.D/MAIN.SAV",
                 "SUB.D/MAIN.MSG"}));

// A saved file left by an interrupted rebuild is the only complete copy of
// the data: the next rebuild takes its records from it, and the data file
// found beside it (partial new data) never replaces it.
TEST_F(RebuildTest, LeftoverSavedFileIsUsedAndNeverReplaced) {
  WriteFile("MAIN.SAV", OldDataFile({kOne, kTwo, kThree}));
  WriteFile("MAIN.DAT", NewDataFile({kThree}));

  BTRegenerateDefault("MAIN", kRecLen, 3, TestKeyDefs(), TestKeyBuilder);

  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadFile("MAIN.DAT"), NewDataFile({kOne, kTwo, kThree}));
  EXPECT_TRUE(IndexesMatch("MAIN.IX", {kOne, kTwo, kThree}));
  EXPECT_FALSE(Exists("MAIN.SAV"));
}

TEST_F(RebuildTest, LeftoverSavedFileWithoutDataFileIsUsed) {
  WriteFile("MAIN.SAV", OldDataFile({kOne, kTwo}));

  BTRegenerateDefault("MAIN", kRecLen, 3, TestKeyDefs(), TestKeyBuilder);

  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadFile("MAIN.DAT"), NewDataFile({kOne, kTwo}));
  EXPECT_FALSE(Exists("MAIN.SAV"));
}

using RebuildCopyTest = SaveElsewhereTest;

std::vector<Bytes> ManyRecords(int count) {
  std::vector<Bytes> records;
  for (int i = 0; i < count; ++i) {
    std::string n = std::to_string(1000 + i);
    records.push_back(MakeRecord({"NAME " + n, "K" + n, "G" + n.substr(3), "payload " + n}));
  }
  return records;
}

TEST_F(RebuildCopyTest, CopiesTheDataFileToTheSaveFileElsewhere) {
  Bytes original = OldDataFile(kBlocks);
  WriteFile("MAIN.DAT", original);
  WriteFile("KEYS.IX", {1, 2, 3});
  IsamProgressProc = RecordProgress;
  progressStopAt = 1;

  BTRegenerateDefault(name_, kRecLen, 3, TestKeyDefs(), TestKeyBuilder);
  ASSERT_EQ(IsamErrorNum, IsamErrProgressStopped);
  EXPECT_EQ(ReadFile(saved_), original);
  EXPECT_EQ(ReadFile("MAIN.DAT"), UnfinishedDataFile({kOne}));

  progressStopAt = 0;
  BTRegenerateDefault(name_, kRecLen, 3, TestKeyDefs(), TestKeyBuilder);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadFile("MAIN.DAT"), NewDataFile(RebuiltRecords(), kRecLen, 3, 3, 1));
  EXPECT_TRUE(IndexesMatch("KEYS.IX", RebuiltRecords()));
  EXPECT_FALSE(Exists(saved_));
}

// A copy cut off part way leaves a partial copy beside the complete data
// file. The copy goes under a temporary name until it is whole, so the
// partial file is never taken as the saved file of an interrupted rebuild.
TEST_F(RebuildCopyTest, PartialCopyLeftByAnInterruptedCopyLosesNoRecord) {
  std::vector<Bytes> records = ManyRecords(60);
  Bytes original = OldDataFile(records);
  WriteFile("MAIN.DAT", original);
  std::string copying = saved_.substr(0, saved_.size() - 3) + "SV$";
  WriteFile(copying, Bytes(original.begin(), original.begin() + 2048));

  BTRegenerateDefault(name_, kRecLen, 3, TestKeyDefs(), TestKeyBuilder);

  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadFile("MAIN.DAT"), NewDataFile(records));
  EXPECT_TRUE(IndexesMatch("KEYS.IX", records));
  EXPECT_FALSE(Exists(saved_));
  EXPECT_FALSE(Exists(copying));
}

// The copy takes the largest free block down to 2048 bytes, so a file
// larger than that goes over in several rounds.
TEST_F(RebuildCopyTest, CopiesThroughTheSmallestBuffer) {
  std::vector<Bytes> records = ManyRecords(60);
  WriteFile("MAIN.DAT", OldDataFile(records));
  platform::SetFreeMemory(2048 + 100);

  BTRegenerateDefault(name_, kRecLen, 3, TestKeyDefs(), TestKeyBuilder);

  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadFile("MAIN.DAT"), NewDataFile(records));
  EXPECT_TRUE(IndexesMatch("KEYS.IX", records));
  EXPECT_FALSE(Exists(saved_));
}

// Below 2048 bytes the copy is refused before anything is copied; the data
// file stays the only copy and a later rebuild with memory succeeds.
TEST_F(RebuildCopyTest, LessThan2048BytesFreeFailsWith10420) {
  Bytes original = OldDataFile(kBlocks);
  WriteFile("MAIN.DAT", original);
  platform::SetFreeMemory(2047);

  BTRegenerateDefault(name_, kRecLen, 3, TestKeyDefs(), TestKeyBuilder);

  EXPECT_FALSE(IsamSucceeded);
  EXPECT_EQ(IsamErrorNum, IsamErrCopyMemory);
  EXPECT_EQ(ReadFile("MAIN.DAT"), original);
  EXPECT_FALSE(Exists(saved_));

  platform::SetFreeMemory(-1);
  BTRegenerateDefault(name_, kRecLen, 3, TestKeyDefs(), TestKeyBuilder);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadFile("MAIN.DAT"), NewDataFile(RebuiltRecords(), kRecLen, 3, 3, 1));
}

}  // namespace

namespace {

class LongNameTest : public RebuildTest, public ::testing::WithParamInterface<size_t> {};

// File names are cut to 64 characters, so from 62 characters on the
// extensions no longer keep the data, saved, index and DIA files apart.
// The rebuild either works or fails, but it must not destroy the data:
// after a failure they stay, byte for byte, in a file of the folder.
TEST_P(LongNameTest, NameWhoseFileNamesCollideKeepsTheData) {
  std::string base(GetParam(), 'M');
  std::string dataFile = (base + ".DAT").substr(0, 64);
  Bytes original = OldDataFile({kOne, kTwo, kThree});
  WriteFile(dataFile, original);

  BTRegenerateDefault(base, kRecLen, 3, TestKeyDefs(), TestKeyBuilder);

  if (IsamSucceeded) {
    EXPECT_EQ(ReadFile(dataFile), NewDataFile({kOne, kTwo, kThree}));
    return;
  }
  bool kept = false;
  for (const auto& e : std::filesystem::directory_iterator("."))
    kept = kept || ReadFile(e.path().filename().string()) == original;
  EXPECT_TRUE(kept) << "the rebuild failed with " << IsamErrorNum << " and lost the data";
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongNameTest,
                         ::testing::Values(size_t{61}, size_t{62}, size_t{63}, size_t{64},
                                           size_t{70}));

}  // namespace
