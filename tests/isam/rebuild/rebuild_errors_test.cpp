// The rebuild's failures: the error each one reports and what it leaves
// on disk for the next attempt.
#include <set>

#include "isam/rebuild/rebuild.h"
#include "platform/fault_injection.h"
#include "platform/process.h"
#include "tests/isam/rebuild/rebuild_fixture.h"
#include "tests/support/index_dump.h"

namespace {

const Bytes kOne = MakeRecord({"ONE", "K1", "G", "first"});
const Bytes kTwo = MakeRecord({"TWO", "K2", "G", "second"});
const Bytes kThree = MakeRecord({"THREE", "K3", "G", "third"});
const Bytes kErased = MakeRecord({"GONE", "K9", "G", "", -1});

void Rebuild(const std::string& name = "MAIN") {
  BTRegenerateDefault(name, kRecLen, 3, TestKeyDefs(), TestKeyBuilder);
}

std::set<std::string> FilesHere() {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names.insert(e.path().filename().string());
  return names;
}

class NothingToRebuildTest : public RebuildTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(NothingToRebuildTest, NoDataAndNoSavedFileFailsWith10410) {
  Rebuild(GetParam());
  EXPECT_FALSE(IsamSucceeded);
  EXPECT_EQ(IsamErrorNum, IsamErrRebuildRename);
  EXPECT_TRUE(FilesHere().empty());
}

INSTANTIATE_TEST_SUITE_P(Names, NothingToRebuildTest, ::testing::Values("MAIN", "MAIN;KEYS"));

// With a separate save name a missing data file is found by the copy.
TEST_F(RebuildTest, NoDataFileWithSeparateSaveNameFailsWithFileNotFound) {
  Rebuild("MAIN;KEYS;BACKUP");
  EXPECT_FALSE(IsamSucceeded);
  EXPECT_EQ(IsamErrorNum, IsamErrFileNotFound);
  EXPECT_FALSE(Exists("MAIN.DAT"));
  EXPECT_FALSE(Exists("BACKUP.SAV"));
}

struct LengthCase {
  int32_t newLength, oldLength;
};

class RecordLengthTest : public RebuildTest, public ::testing::WithParamInterface<LengthCase> {};

// Refused before anything is moved.
TEST_P(RecordLengthTest, LengthAbove65535FailsWith10412) {
  Bytes original = OldDataFile({kOne, kTwo});
  WriteFile("MAIN.DAT", original);
  WriteFile("MAIN.IX", {7, 7, 7});

  BTRegenerateFileBlock("MAIN", GetParam().newLength, 3, TestKeyDefs(), GetParam().oldLength,
                        TestKeyBuilder, isam::KeepLiveRecord);

  EXPECT_FALSE(IsamSucceeded);
  EXPECT_EQ(IsamErrorNum, IsamErrRebuildRecordLength);
  EXPECT_EQ(ReadFile("MAIN.DAT"), original);
  EXPECT_EQ(ReadFile("MAIN.IX"), (Bytes{7, 7, 7}));
  EXPECT_FALSE(Exists("MAIN.SAV"));
}

INSTANTIATE_TEST_SUITE_P(Lengths, RecordLengthTest,
                         ::testing::Values(LengthCase{65536, kRecLen}, LengthCase{kRecLen, 65536},
                                           LengthCase{70000, 70000}));

struct MemoryCase {
  int32_t newLength, oldLength, freeMemory;
};

class RecordBufferTest : public RebuildTest, public ::testing::WithParamInterface<MemoryCase> {};

// The buffers are taken after the new fileblock is made; it is left empty
// and the saved file stays for the next attempt.
TEST_P(RecordBufferTest, TooLittleMemoryForTheBuffersFailsWith10411) {
  const MemoryCase& c = GetParam();
  Bytes original = OldDataFile({MakeRecord({"ONE", "K1", "G", ""}, c.oldLength)}, c.oldLength);
  WriteFile("MAIN.DAT", original);
  platform::SetFreeMemory(c.freeMemory);

  BTRegenerateFileBlock("MAIN", c.newLength, 3, TestKeyDefs(), c.oldLength, TestKeyBuilder,
                        isam::KeepLiveRecord);

  EXPECT_FALSE(IsamSucceeded);
  EXPECT_EQ(IsamErrorNum, IsamErrRebuildMemory);
  EXPECT_EQ(ReadFile("MAIN.SAV"), original);
  EXPECT_EQ(ReadFile("MAIN.DAT"), UnfinishedDataFile({}, c.newLength));
  EXPECT_TRUE(IndexesMatch("MAIN.IX", {}));
}

INSTANTIATE_TEST_SUITE_P(Buffers, RecordBufferTest,
                         ::testing::Values(MemoryCase{4000, 4000, 3999},
                                           MemoryCase{4000, 1000, 3999},
                                           MemoryCase{1000, 4000, 3999}));

class ShortSavedFileTest : public RebuildTest, public ::testing::WithParamInterface<size_t> {};

// Not even the header area can be read: the new fileblock stays empty and
// the saved file keeps what the data file held.
TEST_P(ShortSavedFileTest, SavedFileShorterThanOneRecordFailsWith10070) {
  Bytes original(GetParam(), 0x5A);
  WriteFile("MAIN.DAT", original);

  Rebuild();

  EXPECT_FALSE(IsamSucceeded);
  EXPECT_EQ(IsamErrorNum, IsamErrShortRead);
  EXPECT_EQ(ReadFile("MAIN.SAV"), original);
  EXPECT_EQ(ReadFile("MAIN.DAT"), UnfinishedDataFile({}));
  EXPECT_TRUE(IndexesMatch("MAIN.IX", {}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShortSavedFileTest,
                         ::testing::Values(size_t{0}, size_t{21}, size_t{kRecLen - 1}));

// The data are complete in the new data file by the time keys are built;
// key 1 is complete, key 2 holds the entries made before the long key.
TEST_F(RebuildTest, KeyLongerThanItsIndexFailsWith10125) {
  Bytes tooLong = MakeRecord({"LONG", "K0123456789", "G", ""});  // key 2 holds 10
  WriteFile("MAIN.DAT", OldDataFile({kOne, kErased, kTwo, tooLong, kThree}));

  Rebuild();

  EXPECT_FALSE(IsamSucceeded);
  EXPECT_EQ(IsamErrorNum, IsamErrKeyTooLong);
  EXPECT_FALSE(Exists("MAIN.SAV"));
  EXPECT_EQ(ReadFile("MAIN.DAT"), NewDataFile({kOne, kTwo, tooLong, kThree}));
  Bytes index = ReadFile("MAIN.IX");
  EXPECT_EQ(DumpIndex(index, kKeyLengths, 1).entries,
            (std::vector<IndexEntry>{{"LONG", 3}, {"ONE", 1}, {"THREE", 4}, {"TWO", 2}}));
  EXPECT_EQ(DumpIndex(index, kKeyLengths, 2).entries,
            (std::vector<IndexEntry>{{"K1", 1}, {"K2", 2}}));
}

struct StopCase {
  size_t call;
  bool savedFileLeft;
  std::vector<Bytes> dataLeft;
};

class ProgressStopTest : public RebuildTest, public ::testing::WithParamInterface<StopCase> {};

// A stop in the copy phase leaves the saved file for the next attempt; a
// stop in the key phase leaves the complete data file.
TEST_P(ProgressStopTest, ProgressProcedureStopsTheRebuildWith10460) {
  Bytes original = OldDataFile({kOne, kErased, kTwo, kThree});
  WriteFile("MAIN.DAT", original);
  IsamProgressProc = RecordProgress;
  progressStopAt = GetParam().call;

  Rebuild();

  EXPECT_FALSE(IsamSucceeded);
  EXPECT_EQ(IsamErrorNum, IsamErrProgressStopped);
  EXPECT_EQ(progressCalls.size(), GetParam().call);
  EXPECT_EQ(Exists("MAIN.SAV"), GetParam().savedFileLeft);
  if (GetParam().savedFileLeft) {
    EXPECT_EQ(ReadFile("MAIN.SAV"), original);
  }
  // An incomplete copy stays marked; after the copy the data file is whole.
  EXPECT_EQ(ReadFile("MAIN.DAT"), GetParam().savedFileLeft ? UnfinishedDataFile(GetParam().dataLeft)
                                                           : NewDataFile(GetParam().dataLeft));
  EXPECT_FALSE(Exists("MAIN.MSG"));
}

INSTANTIATE_TEST_SUITE_P(Stops, ProgressStopTest,
                         ::testing::Values(StopCase{1, true, {kOne}}, StopCase{2, true, {kOne}},
                                           StopCase{4, true, {kOne, kTwo, kThree}},
                                           StopCase{5, false, {kOne, kTwo, kThree}},
                                           StopCase{13, false, {kOne, kTwo, kThree}}));

// The report cannot be created over a folder of its name: the run time's
// I/O result for that is 5 (access denied).
TEST_F(RebuildTest, ReportThatCannotBeCreatedFailsWith9500PlusIoError) {
  Bytes again = MakeRecord({"ONE", "K7", "G", "again"});
  WriteFile("MAIN.DAT", OldDataFile({kOne, kTwo, again}));
  std::filesystem::create_directory("MAIN.MSG");

  Rebuild();

  EXPECT_FALSE(IsamSucceeded);
  EXPECT_EQ(IsamErrorNum, 9505);
  EXPECT_FALSE(Exists("MAIN.SAV"));
  EXPECT_TRUE(std::filesystem::is_directory("MAIN.MSG"));
}

// The seam is armed at the key phase's call for record 2, just before
// record 3 repeats key 1: the next changing file operations are the
// creation of the report and its first write.
const char* faultPlan = "";
void ArmBeforeTheDuplicate(int16_t key, int32_t record, int32_t, const void*, uint16_t) {
  if (key == 1 && record == 2) platform::ArmFault(faultPlan);
}

struct ReportFault {
  const char* plan;
  const char* what;
};

void PrintTo(const ReportFault& f, std::ostream* os) {
  *os << f.plan << " (" << f.what << ")";
}

class ReportFaultTest : public RebuildTest, public ::testing::WithParamInterface<ReportFault> {};

// A DOS failure with code 5 (access denied) is the run time's I/O error 5.
TEST_P(ReportFaultTest, DosErrorOnTheReportFailsWith9500PlusIoError) {
  Bytes again = MakeRecord({"ONE", "K7", "G", "again"});
  WriteFile("MAIN.DAT", OldDataFile({kOne, kTwo, again}));
  faultPlan = GetParam().plan;
  IsamProgressProc = ArmBeforeTheDuplicate;

  Rebuild();
  platform::ArmFault("");

  EXPECT_FALSE(IsamSucceeded);
  EXPECT_EQ(IsamErrorNum, 9505) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Faults, ReportFaultTest,
                         ::testing::Values(ReportFault{"w1:5", "create fails"},
                                           ReportFault{"w2:5", "write fails"}));

}  // namespace

namespace {

// A rebuild that fails leaves a fileblock that an importer's open must
// refuse with 10010 (the fileblock must be rebuilt): opened, it would be
// missing records or keys, and the importer would store into it. Its own
// rebuild at the end would then take the saved file and drop what it
// stored, or drop the records it stored again under keys it did not find.
struct Unfinished {
  const char* what;
  void (*run)();
  bool copyComplete;  // the failure came in the key phase
};

void StopAtCall(size_t call) {
  IsamProgressProc = RecordProgress;
  progressStopAt = call;
  Rebuild();
  IsamProgressProc = nullptr;
}

void PrintTo(const Unfinished& u, std::ostream* os) {
  *os << u.what;
}

class UnfinishedRebuildTest : public RebuildTest,
                              public ::testing::WithParamInterface<Unfinished> {};

// Before its copy is complete a failed rebuild leaves a fileblock that must
// be rebuilt. A failure in the key phase leaves the complete data file and
// a fileblock that opens: a key the index refuses would otherwise make
// every later open rebuild and fail again, and the list that corrects the
// record could never be loaded.
TEST_P(UnfinishedRebuildTest, FailedRebuildLeavesAFileblockThatMustBeRebuilt) {
  Bytes tooLong = MakeRecord({"LONG", "K0123456789", "G", ""});
  WriteFile("MAIN.DAT", OldDataFile({kOne, kErased, kTwo, kThree, tooLong}));

  GetParam().run();
  ASSERT_FALSE(IsamSucceeded);
  int16_t failure = IsamErrorNum;
  platform::SetFreeMemory(-1);

  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, "MAIN", false, false, false, false);
  if (GetParam().copyComplete) {
    EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
    EXPECT_EQ(ReadFile("MAIN.DAT"), NewDataFile({kOne, kTwo, kThree, tooLong}));
  } else {
    EXPECT_FALSE(IsamSucceeded) << "rebuild failed with " << failure << ", fileblock opens";
    EXPECT_EQ(IsamErrorNum, IsamErrMustRebuild);
  }
  if (fb != nullptr) BTCloseFileBlock(fb);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UnfinishedRebuildTest,
    ::testing::Values(Unfinished{"stopped at the first record", [] { StopAtCall(1); }, false},
                      Unfinished{"stopped after the last record", [] { StopAtCall(5); }, false},
                      Unfinished{"stopped at the first key", [] { StopAtCall(6); }, true},
                      Unfinished{"no memory for the buffers",
                                 [] {
                                   platform::SetFreeMemory(3999);
                                   BTRegenerateFileBlock("MAIN", 4000, 3, TestKeyDefs(), kRecLen,
                                                         TestKeyBuilder, isam::KeepLiveRecord);
                                 },
                                 false},
                      Unfinished{"key too long", [] { Rebuild(); }, true}));

}  // namespace
