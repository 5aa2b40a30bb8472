// ROSTLOAD end to end in fresh folders: what a run does to the caller
// database, read back with the engine, and what it writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/expected_output.h"
#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {
namespace {

using Names = std::vector<std::string>;

// Compared as a whole vector, so a leftover USRSFIL.SAV or USRSFIL.MSG fails the check, and so
// does another order of the names.
const Names kDatabaseFiles = {"CALLERS.LST", "USRSFIL.DAT", "USRSFIL.IX"};

// The folder belongs to the fixture, so several calls of Load in one test work on the same
// database, while each test starts without one.
class RostloadRun : public ::testing::Test {
 protected:
  // Takes the clock on both sides of the run. A second call overwrites both times, so
  // ExpectStamped fits only records written by the latest Load.
  RunResult Load(const std::string& list, const std::vector<std::string>& env = {}) {
    halbtest::WriteFile(dir / "CALLERS.LST", list);
    before = NowStamp();
    RunResult result = RunRostload(dir.Path(), {}, env);
    after = NowStamp();
    return result;
  }

  // The live records' names in record order.
  Names StoredNames() {
    // Free slots are left out here, so a position in this list equals a record number only while
    // no slot before it is free.
    Names names;
    for (const std::string& record : ReadCallerBase(dir.Path()).records)
      if (IsLive(record)) names.push_back(NameOf(record));
    return names;
  }

  // The time of storing is not known exactly, so it is only held between the two clock readings.
  // The comparison relies on stamps whose text order is their time order.
  void ExpectStamped(const std::string& record) {
    EXPECT_LE(before, StampOf(record));
    EXPECT_GE(after, StampOf(record));
  }

  // Numbers start at 1 and count free slots too. A number out of range gives an empty string,
  // which then fails the caller's comparison instead of reading past the vector.
  std::string Record(int32_t number) {
    const CallerBase base = ReadCallerBase(dir.Path());
    if (number < 1 || static_cast<size_t>(number) > base.records.size()) return "";
    return base.records[static_cast<size_t>(number) - 1];
  }

  halbtest::ScratchFolder dir;
  std::string before, after;
};

// NAME comes first in the block and the further tags follow in the order given.
std::string Named(const std::string& name, const Tags& more = {}) {
  Tags tags{{"NAME", name}};
  tags.insert(tags.end(), more.begin(), more.end());
  return Block(tags);
}

// "Key " with the key, the key number, "Dump follows", then the record.
std::string ReportEntry(const std::string& key, const std::string& record) {
  // With an empty record this is just the head of an entry. The tests compare the head and the
  // dump apart, because the dump holds a stamp that changes with each run.
  return "Key " + key + "\r\nwith Number 1 duplicate!\r\nDump follows\r\n" + record;
}

TEST_F(RostloadRun, FirstRunCreatesImportsAndRebuilds) {
  // The values are given in forms that the run has to convert: lower case names, a day written as
  // $4 that is stored as 4, and ALLOWEDMINS without a number, which ends as 60.
  const RunResult run = Load(Block({{"NAME", "John Smith"},
                                    {"PASSWORD", "secret"},
                                    {"SECURITY", "10"},
                                    {"STATE", "Oregon"},
                                    {"LOGONS", "5"},
                                    {"HOMEPHONE", "555-0100"},
                                    {"SHOWHOMEPHONE", "Y"},
                                    {"ANSI", "Y"},
                                    {"DATEYEAR", "1993"},
                                    {"DATEMONTH", "07"},
                                    {"DATEDAY", "$4"},
                                    {"KEY", "17"}}) +
                             Block({{"NAME", "mary ann jones"}, {"ALLOWEDMINS", "abc"}}));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, Banner() +
                         EchoText({.block = 1,
                                   .name = "JOHN SMITH",
                                   .security = 10,
                                   .ansi = true,
                                   .date = {1993, 7, 4, 0, 0, 0}}) +
                         EchoText({.block = 2, .name = "MARY ANN JONES"}) + "\n\n" +
                         RebuildProgress(2) + "\n");
  EXPECT_EQ(halbtest::FolderEntries(dir.Path()), kDatabaseFiles);

  // HOMEPHONE alone is given, yet the work and data phones are expected to hold the same number.
  // SHOWHOMEPHONE is stored in the opposite sense: Y becomes 0 in the hide field.
  const std::string john = ExpectedCaller()
                               .Text(field::kName, "JOHN SMITH")
                               .Text(field::kPassword, "SECRET")
                               .Int16(field::kSecurity, 10)
                               .Text(field::kState, "OREGON")
                               .Int16(field::kLogons, 5)
                               .Text(field::kHomePhone, "555-0100")
                               .Byte(field::kHideHomePhone, 0)
                               .Text(field::kWorkPhone, "555-0100")
                               .Text(field::kDataPhone, "555-0100")
                               .Byte(field::kAnsi, 1)
                               .Int16(field::kDateYear, 1993)
                               .Int16(field::kDateMonth, 7)
                               .Int16(field::kDateDay, 4)
                               .Int32(field::kKey, 17)
                               .Bytes();
  const std::string mary =
      ExpectedCaller().Text(field::kName, "MARY ANN JONES").Int16(field::kAllowedMins, 60).Bytes();
  const CallerBase base = ReadCallerBase(dir.Path());
  ASSERT_EQ(base.records.size(), 2u);
  EXPECT_EQ(base.live, 2);
  // The stamp is taken out for the comparison of all other bytes and checked separately below.
  EXPECT_EQ(WithoutStamp(base.records[0]), john);
  EXPECT_EQ(WithoutStamp(base.records[1]), mary);
  ExpectStamped(base.records[0]);
  ExpectStamped(base.records[1]);
  // The key is the part of the name after its first blank, followed by the part before it. MARY
  // ANN JONES is therefore split into MARY and ANN JONES, and gives ANN JONESMARY.
  EXPECT_EQ(FindByNameKey(dir.Path(), "SMITHJOHN"), 1);
  EXPECT_EQ(FindByNameKey(dir.Path(), "ANN JONESMARY"), 2);
  EXPECT_EQ(VerifyCallerBase(dir.Path()), "");
  // Two callers take two record lengths; the data file needs one more for itself.
  EXPECT_EQ(halbtest::ReadFile(dir / "USRSFIL.DAT").size(), 3 * kRecordSize);
}

TEST_F(RostloadRun, DamagedLinesAndValuesDoNotStopTheRun) {
  // The tags outside a block have no effect, and the block after the 1A byte is not imported.
  // LOGONS without its opening bracket and UPLOADS [99999] leave their fields as if the tags were
  // absent. The literal must end right after \x1a: joined to the next one, the B and E of BEGIN
  // would be read as further hex digits.
  const RunResult run = Load(
      "NAME [STRAY TAG]\r\ngarbage\r\n"
      "BEGIN-CALLER\r\n   NAME [ANNA BELL\r\n   SECURITY [abc]\r\n   LOGONS 5]\r\n"
      "   NAME [ANNA BELL]\r\n   UPLOADS [99999]\r\nEND-CALLER\r\n\x1a"
      "BEGIN-CALLER\r\n   NAME [AFTER THE END]\r\nEND-CALLER\r\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, Banner() + EchoText({.block = 1, .name = "ANNA BELL", .security = -1}) +
                         "\n\n" + RebuildProgress(1) + "\n");
  // SECURITY [abc] is stored as -1, unlike ALLOWEDMINS [abc] in the first test, which gives 60.
  EXPECT_EQ(WithoutStamp(Record(1)),
            ExpectedCaller().Text(field::kName, "ANNA BELL").Int16(field::kSecurity, -1).Bytes());
}

TEST_F(RostloadRun, EmptyListStillRebuildsAndCompacts) {
  ASSERT_EQ(Load(Named("ANNA BELL") + Named("ANNA BELL") + Named("CARL DORN")).exitCode, 0);
  ASSERT_EQ(ReadCallerBase(dir.Path()).records.size(), 3u);  // the duplicate's slot is free
  // The list exists but is empty, which is a normal run with exit code 0. A missing list ends the
  // run with 1 and no rebuild.
  const RunResult run = Load("");
  EXPECT_EQ(run.exitCode, 0);
  // The copy reads the free slot and skips it.
  std::string progress = ProgressLine(0, 1, 1) + ProgressLine(0, 2, 1) + ProgressLine(0, 3, 2);
  // The keys are built from the compacted file, so each counts 2 records, where the copy before
  // them counted 3 slots read and 2 kept.
  for (int key = 1; key <= 6; ++key) progress += ProgressLine(key, 1, 1) + ProgressLine(key, 2, 2);
  EXPECT_EQ(run.out, Banner() + "\n\n" + progress + "\n");
  EXPECT_EQ(ReadCallerBase(dir.Path()).records.size(), 2u);
  EXPECT_EQ(StoredNames(), (Names{"ANNA BELL", "CARL DORN"}));
}

TEST_F(RostloadRun, SecondRunReplacesCallersByNameInPlaceAndAddsTheRest) {
  ASSERT_EQ(Load(Named("ANNA BELL", {{"LOGONS", "5"}}) +
                 Named("JOHN SMITH", {{"LOGONS", "7"}, {"SECURITY", "10"}, {"CITY", "BERN"}}) +
                 Named("CARL DORN"))
                .exitCode,
            0);
  ASSERT_EQ(Load(Named("John Smith", {{"SECURITY", "20"}}) + Named("DORA EMS")).exitCode, 0);
  // JOHN SMITH keeps slot 2 although he comes first in the second list, and DORA EMS is added
  // behind the others.
  EXPECT_EQ(StoredNames(), (Names{"ANNA BELL", "JOHN SMITH", "CARL DORN", "DORA EMS"}));
  // The whole record comes from the block: LOGONS and CITY are defaults again.
  const std::string john = Record(2);
  EXPECT_EQ(WithoutStamp(john),
            ExpectedCaller().Text(field::kName, "JOHN SMITH").Int16(field::kSecurity, 20).Bytes());
  ExpectStamped(john);
  // A match with a caller stored by an earlier run is a replacement, not a duplicate, so no report
  // is written.
  EXPECT_FALSE(halbtest::FileExists(dir / "USRSFIL.MSG"));
  EXPECT_EQ(VerifyCallerBase(dir.Path()), "");
}

TEST_F(RostloadRun, SecondBlockOfANameGoesToTheReport) {
  ASSERT_EQ(Load(Named("JOHN SMITH", {{"SECURITY", "10"}}) + Named("MARY JONES") +
                 Named("JOHN SMITH", {{"SECURITY", "20"}}))
                .exitCode,
            0);
  const CallerBase base = ReadCallerBase(dir.Path());
  EXPECT_EQ(base.live, 2);
  EXPECT_EQ(StoredNames(), (Names{"JOHN SMITH", "MARY JONES"}));
  // The first block of a name wins within one list: security 10 stays in the database and the
  // block with 20 goes to the report.
  EXPECT_EQ(WithoutStamp(Record(1)),
            ExpectedCaller().Text(field::kName, "JOHN SMITH").Int16(field::kSecurity, 10).Bytes());

  const std::string report = halbtest::ReadFile(dir / "USRSFIL.MSG");
  const std::string head = ReportEntry("SMITHJOHN", "");
  // The record ends the report with nothing after it. The size has to be asserted before the cut
  // below, since substr throws when the start lies beyond the end.
  ASSERT_EQ(report.size(), head.size() + kRecordSize);
  EXPECT_EQ(report.substr(0, head.size()), head);
  const std::string dump = report.substr(head.size());
  EXPECT_EQ(WithoutStamp(dump),
            ExpectedCaller().Text(field::kName, "JOHN SMITH").Int16(field::kSecurity, 20).Bytes());
  // The rejected record was stamped as well, before the store was refused.
  ExpectStamped(dump);
  EXPECT_EQ(VerifyCallerBase(dir.Path()), "");
}

TEST_F(RostloadRun, NameKeyPutsTheSurnameFirst) {
  ASSERT_EQ(Load(Named("JOHN SMITH") + Named("SMITH JOHN")).exitCode, 0);
  // The two names hold the same words but split into different keys, SMITHJOHN and JOHNSMITH, so
  // both are stored.
  EXPECT_EQ(FindByNameKey(dir.Path(), "SMITHJOHN"), 1);
  EXPECT_EQ(FindByNameKey(dir.Path(), "JOHNSMITH"), 2);
  EXPECT_FALSE(halbtest::FileExists(dir / "USRSFIL.MSG"));

  // SMITHJOHN has the key of JOHN SMITH and replaces that caller.
  ASSERT_EQ(Load(Named("SMITHJOHN", {{"SECURITY", "99"}})).exitCode, 0);
  EXPECT_EQ(StoredNames(), (Names{"SMITHJOHN", "SMITH JOHN"}));
  EXPECT_EQ(WithoutStamp(Record(1)),
            ExpectedCaller().Text(field::kName, "SMITHJOHN").Int16(field::kSecurity, 99).Bytes());
  EXPECT_EQ(VerifyCallerBase(dir.Path()), "");
}

TEST_F(RostloadRun, NameWithoutBlankInTheSameListIsADuplicate) {
  // A name without a blank is its own key, so the second block collides with JOHN SMITH. In the
  // same list this makes it a duplicate, where a later run would replace the caller.
  ASSERT_EQ(Load(Named("JOHN SMITH") + Named("SMITHJOHN")).exitCode, 0);
  EXPECT_EQ(StoredNames(), (Names{"JOHN SMITH"}));
  const std::string report = halbtest::ReadFile(dir / "USRSFIL.MSG");
  const std::string head = ReportEntry("SMITHJOHN", "");
  ASSERT_EQ(report.size(), head.size() + kRecordSize);
  EXPECT_EQ(report.substr(0, head.size()), head);
  EXPECT_EQ(WithoutStamp(report.substr(head.size())),
            ExpectedCaller().Text(field::kName, "SMITHJOHN").Bytes());
}

TEST_F(RostloadRun, CallersWithoutNameShareOneKey) {
  // A caller without a name reads back as 25 blanks. The key leaves out the first blank, as it
  // does for JOHN SMITH, and 24 remain.
  const std::string blanks(24, ' ');
  ASSERT_EQ(
      Load(Block({{"SECURITY", "1"}}) + Named("ANNA BELL") + Block({{"SECURITY", "2"}})).exitCode,
      0);
  EXPECT_EQ(StoredNames(), (Names{std::string(25, ' '), "ANNA BELL"}));
  EXPECT_EQ(FindByNameKey(dir.Path(), blanks), 1);
  const std::string report = halbtest::ReadFile(dir / "USRSFIL.MSG");
  // The dump is cut from the end of the report by its fixed length, and what stands before it must
  // be exactly one head.
  EXPECT_EQ(WithoutStamp(report.substr(report.size() - kRecordSize)),
            ExpectedCaller().Int16(field::kSecurity, 2).Bytes());
  EXPECT_EQ(report.substr(0, report.size() - kRecordSize), ReportEntry(blanks, ""));

  // A later block without a name replaces the stored one.
  ASSERT_EQ(Load(Block({{"SECURITY", "3"}})).exitCode, 0);
  EXPECT_EQ(WithoutStamp(Record(1)), ExpectedCaller().Int16(field::kSecurity, 3).Bytes());
  // Still the nameless caller and ANNA BELL: the third nameless block took the place of the first.
  EXPECT_EQ(ReadCallerBase(dir.Path()).live, 2);
  EXPECT_EQ(VerifyCallerBase(dir.Path()), "");
}

// The name becomes part of the test's name, so it may hold only letters and digits. The function
// is a plain pointer, so a lambda given for it cannot capture anything.
struct Damage {
  const char* name;
  void (*apply)(const halbtest::ScratchFolder& dir);
};

// RostloadRun already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RostloadRebuildsFirst : public RostloadRun, public ::testing::WithParamInterface<Damage> {};

TEST_P(RostloadRebuildsFirst, ThenImportsAndRebuildsAgain) {
  ASSERT_EQ(Load(Named("ANNA BELL") + Named("CARL DORN")).exitCode, 0);
  GetParam().apply(dir);
  const RunResult run = Load(Named("DORA EMS"));
  EXPECT_EQ(run.exitCode, 0);
  // The first progress, over the 2 stored callers, stands before the echo: the damaged database is
  // rebuilt before the import. The closing rebuild then counts 3.
  EXPECT_EQ(run.out, Banner() + RebuildProgress(2) + EchoText({.block = 1, .name = "DORA EMS"}) +
                         "\n\n" + RebuildProgress(3) + "\n");
  EXPECT_EQ(StoredNames(), (Names{"ANNA BELL", "CARL DORN", "DORA EMS"}));
  EXPECT_EQ(VerifyCallerBase(dir.Path()), "");
}

// Position in USRSFIL.DAT of the byte that the second damage sets to 1.
constexpr size_t kInUseMarker = 20;

INSTANTIATE_TEST_SUITE_P(Damages, RostloadRebuildsFirst,
                         ::testing::Values(Damage{"IndexMissing",
                                                  [](const halbtest::ScratchFolder& d) {
                                                    std::remove((d / "USRSFIL.IX").c_str());
                                                  }},
                                           Damage{"DataFileMarkedInUse",
                                                  [](const halbtest::ScratchFolder& d) {
                                                    std::string data =
                                                        halbtest::ReadFile(d / "USRSFIL.DAT");
                                                    // One byte changes and the records stay whole, so
                                                    // both callers must survive the rebuild.
                                                    data[kInUseMarker] = 1;
                                                    halbtest::WriteFile(d / "USRSFIL.DAT", data);
                                                  }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RostloadRun, MissingListStopsAfterCreatingWithoutRebuild) {
  const RunResult run = RunRostload(dir.Path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, Banner() + "\nCALLERS.LST not Found! - aborting.\n");
  // The database is created before the list is looked for, so both files remain after the failed
  // run.
  EXPECT_EQ(halbtest::FolderEntries(dir.Path()), (Names{"USRSFIL.DAT", "USRSFIL.IX"}));
  const CallerBase base = ReadCallerBase(dir.Path());
  EXPECT_TRUE(base.opened);
  EXPECT_EQ(base.live, 0);
}

TEST_F(RostloadRun, MissingListLeavesTheDatabaseAsItWas) {
  ASSERT_EQ(Load(Named("ANNA BELL") + Named("ANNA BELL") + Named("CARL DORN")).exitCode, 0);
  // Load left its list in the folder, so it has to go before the run under test.
  std::remove((dir / "CALLERS.LST").c_str());
  // Both files are kept byte for byte, with the free slot in them, as the state that the aborted
  // run must leave.
  const std::string data = halbtest::ReadFile(dir / "USRSFIL.DAT");
  const std::string index = halbtest::ReadFile(dir / "USRSFIL.IX");
  const RunResult run = RunRostload(dir.Path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, Banner() + "\nCALLERS.LST not Found! - aborting.\n");
  // A rebuild would have compacted the free slot of the removed duplicate.
  EXPECT_EQ(halbtest::ReadFile(dir / "USRSFIL.DAT"), data);
  EXPECT_EQ(halbtest::ReadFile(dir / "USRSFIL.IX"), index);
}

}  // namespace
}  // namespace rostload_test
