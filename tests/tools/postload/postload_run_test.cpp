// POSTLOAD end to end in fresh folders: what a run does to the message
// database, read back with the engine, and what it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/postload/expected_output.h"
#include "tests/tools/postload/message_files.h"
#include "tests/tools/postload/postload_child.h"

namespace postload_test {
namespace {

using Names = std::vector<std::string>;

// Gives a test a folder of its own. Calling Load again in a test replaces the list but keeps the
// database, which is how a run over stored messages is set up.
class PostloadRun : public ::testing::Test {
 protected:
  // Reads the clock on both sides of the run, so that ExpectStamped can bracket the stamps the run
  // wrote. A second call overwrites both times, and records stored by the earlier run may then
  // fall outside them.
  RunResult Load(const std::string& list) {
    halbtest::WriteFile(dir / "MESSAGES.LST", list);
    before = NowStamp();
    RunResult result = RunPostload(dir.Path());
    after = NowStamp();
    return result;
  }

  // Both bounds are inclusive, since a run can start and end within one step of the clock.
  void ExpectStamped(const std::string& record) {
    EXPECT_LE(before, StampOf(record));
    EXPECT_GE(after, StampOf(record));
  }

  // Record numbers count from 1 and include free slots, so 2 is the second slot of the file. A
  // number outside the file gives an empty string, which fails the caller's comparison instead of
  // reading past the vector.
  std::string Record(int32_t number) {
    const MailBase base = ReadMailBase(dir.Path());
    if (number < 1 || static_cast<size_t>(number) > base.records.size()) return "";
    return base.records[static_cast<size_t>(number) - 1];
  }

  Names Subjects() { return StoredSubjects(dir.Path()); }

  halbtest::ScratchFolder dir;
  std::string before, after;
};

// "Key " with the key, the key number, "Dump follows", then the record.
std::string ReportEntry(const std::string& key, int keyNumber, const std::string& record) {
  // The key appears with its padding, and the record's bytes follow the last line break with
  // nothing after them. Entries can therefore be joined with + to form a whole report.
  return "Key " + key + "\r\nwith Number " + std::to_string(keyNumber) +
         " duplicate!\r\nDump follows\r\n" + record;
}

// The report's entries with the stored date and time of each dump zeroed.
std::string ReportWithoutStamps(std::string report) {
  for (size_t at = report.find("Dump follows\r\n"); at != std::string::npos;
       at = report.find("Dump follows\r\n", at + 1)) {
    // 14 is the length of "Dump follows" plus its CR and LF, so this is the first byte of the
    // record.
    const size_t dump = at + 14;
    // A dump cut short at the end of the report is left as it is and shows up as a difference in
    // the comparison.
    if (dump + kRecordSize <= report.size())
      report.replace(dump, kRecordSize, WithoutStamp(report.substr(dump, kRecordSize)));
  }
  return report;
}

// Key 1 is the number right-aligned in ten columns: 7 becomes nine blanks and "7", and 2147483647
// fills the key without padding. The text must not exceed ten characters, or the subtraction wraps
// around.
std::string NumberKey(int32_t number) {
  std::string text = std::to_string(number);
  return std::string(10 - text.size(), ' ') + text;
}

// The first block mixes upper and lower case in its heading, tags and values, and the second gives
// its date in parts and has no body. The line ahead of them belongs to no block and must leave no
// trace in the output or the records.
TEST_F(PostloadRun, FirstRunCreatesImportsAndRebuilds) {
  const RunResult run = Load("A heading line outside any block\r\n\r\n" +
                             Block({.tags = {{"MSGNBR", "12"},
                                             {"to-name", "John Smith"},
                                             {"FROM-NAME", "Mary Jones"},
                                             {"SUBJECT", "Hello"},
                                             {"PRIVATE", "y"},
                                             {"RECEIVED", "yes"},
                                             {"THREAD", "11"},
                                             {"CHILD", "13"},
                                             {"CONFERLVL", "-5"},
                                             {"DELETED", "N"},
                                             {"DATESTR", "05-07-1993 13:45:09"}},
                                    .body = {"Hello there.", "", "Bye"},
                                    .heading = "begin-message-1"}) +
                             Block({.tags = {{"MSGNBR", "13"},
                                             {"DELETED", "Y"},
                                             {"DATEYEAR", "1993"},
                                             {"DATEMONTH", "6"},
                                             {"DATEDAY", "1"}},
                                    .heading = "BEGIN-MESSAGE-2"}));
  EXPECT_EQ(run.exitCode, 0);
  // The whole output is compared, so an extra or missing line fails too. Names and subjects are
  // echoed in capitals, as they are stored.
  EXPECT_EQ(
      run.out,
      Banner() +
          EchoText({.heading = "BEGIN-MESSAGE-1",
                    .number = 12,
                    .to = "JOHN SMITH",
                    .from = "MARY JONES",
                    .subject = "HELLO",
                    .date = {1993, 5, 7, 13, 45, 9}}) +
          EchoText({.heading = "BEGIN-MESSAGE-2", .number = 13, .date = {1993, 6, 1, 0, 0, 0}}) +
          LoadEnd(2));
  // The exact list of entries also shows that neither a saved data file nor a duplicate report is
  // left behind.
  EXPECT_EQ(halbtest::FolderEntries(dir.Path()),
            (Names{"MAILFIL.DAT", "MAILFIL.IX", "MESSAGES.LST"}));

  // Header texts are stored in capitals and "y" becomes the byte 1, while the body keeps its case
  // and its empty line. DELETED "N" leaves that byte at its default.
  const std::string first = ExpectedMessage()
                                .Int32(field::kMsgNbr, 12)
                                .Text(field::kToName, "JOHN SMITH")
                                .Text(field::kFromName, "MARY JONES")
                                .Text(field::kSubject, "HELLO")
                                .Int32(field::kThread, 11)
                                .Int32(field::kChild, 13)
                                .Int16(field::kConferLvl, -5)
                                .Byte(field::kPrivate, 1)
                                .Text(field::kReceived, "YES")
                                .Date({1993, 5, 7, 13, 45, 9})
                                .Lines({"Hello there.", "", "Bye"})
                                .Bytes();
  const std::string second = ExpectedMessage()
                                 .Int32(field::kMsgNbr, 13)
                                 .Byte(field::kDeleted, 1)
                                 .Date({1993, 6, 1})
                                 .Bytes();
  const MailBase base = ReadMailBase(dir.Path());
  ASSERT_EQ(base.records.size(), 2u);
  // Message 13 carries the deleted flag but still counts as live: the flag is a field of the
  // message and does not free its slot.
  EXPECT_EQ(base.live, 2);
  EXPECT_EQ(WithoutStamp(base.records[0]), first);
  EXPECT_EQ(WithoutStamp(base.records[1]), second);
  ExpectStamped(base.records[0]);
  ExpectStamped(base.records[1]);
  // Key 1 is looked up by the padded number and key 2 by the date as fourteen digits. 06-01-1993
  // without a time gives 19930601000000. The result is the record number.
  EXPECT_EQ(FindByKey(dir.Path(), 1, "        12"), 1);
  EXPECT_EQ(FindByKey(dir.Path(), 2, "19930601000000"), 2);
  EXPECT_EQ(VerifyMailBase(dir.Path()), "");
  // The header area of one record length, then the two records.
  EXPECT_EQ(halbtest::ReadFile(dir / "MAILFIL.DAT").size(), 3 * kRecordSize);
}

// B repeats number 1, so the first run's rebuild removes it and leaves a free slot between A and
// C. The second run imports nothing, and its rebuild has to close that gap.
TEST_F(PostloadRun, EmptyListStillRebuildsAndCompacts) {
  ASSERT_EQ(Load(Numbered(1, "A", "01-01-1993") + Numbered(1, "B", "01-02-1993") +
                 Numbered(2, "C", "01-03-1993"))
                .exitCode,
            0);
  ASSERT_EQ(ReadMailBase(dir.Path()).records.size(), 3u);  // the duplicate's slot is free
  const RunResult run = Load("No messages today.\r\n");
  EXPECT_EQ(run.exitCode, 0);
  // The copy reads the free slot and skips it.
  const std::string progress = Progress(0, 1, 1) + Progress(0, 2, 1) + Progress(0, 3, 2) + "\n" +
                               Progress(1, 1, 1) + Progress(1, 2, 2) + Progress(2, 1, 1) +
                               Progress(2, 2, 2);
  // The copy reads 3 slots and writes 2 records, hence Progress(0, 3, 2) at its end. Both key
  // phases then count over the 2 records of the new file.
  EXPECT_EQ(run.out, Banner() + "\n\n" + progress + "\n");
  EXPECT_EQ(ReadMailBase(dir.Path()).records.size(), 2u);
  EXPECT_EQ(Subjects(), (Names{"A", "C"}));
  EXPECT_EQ(VerifyMailBase(dir.Path()), "");
}

// The number 7 already has its key from the first run, so both blocks of the second list find the
// stored message and overwrite it. Compare SecondBlockOfANumberGoesToTheReport, where the two
// blocks come in one list and nothing is stored yet.
TEST_F(PostloadRun, StoredNumberIsReplacedInPlaceAndTheLaterBlockWins) {
  ASSERT_EQ(Load(Numbered(5, "FIVE", "01-01-1993") + Numbered(7, "SEVEN", "01-02-1993") +
                 Numbered(9, "NINE", "01-03-1993"))
                .exitCode,
            0);
  // A block carries its whole record: the thread of the stored 7 goes.
  ASSERT_EQ(Load(Block({.tags = {{"MSGNBR", "7"}, {"SUBJECT", "SEVEN AGAIN"}, {"THREAD", "5"}}}) +
                 Numbered(8, "EIGHT", "01-04-1993") + Numbered(7, "SEVEN LAST", "01-05-1993"))
                .exitCode,
            0);
  // This is the order of the slots: 7 keeps slot 2 and the new 8 is added at the end, although its
  // block stands between the two for 7.
  EXPECT_EQ(Subjects(), (Names{"FIVE", "SEVEN LAST", "NINE", "EIGHT"}));
  const std::string seven = Record(2);
  // No thread is expected: the 5 set by the middle block is gone as well, because the last block
  // replaced the whole record again.
  EXPECT_EQ(WithoutStamp(seven), ExpectedMessage()
                                     .Int32(field::kMsgNbr, 7)
                                     .Text(field::kSubject, "SEVEN LAST")
                                     .Date({1993, 1, 5})
                                     .Bytes());
  ExpectStamped(seven);
  // Replacing leaves one record for the number, so the rebuild meets no duplicate and writes no
  // report.
  EXPECT_FALSE(halbtest::FileExists(dir / "MAILFIL.MSG"));
  EXPECT_EQ(FindByKey(dir.Path(), 1, NumberKey(7)), 2);
  EXPECT_EQ(FindByKey(dir.Path(), 1, NumberKey(8)), 4);
  EXPECT_EQ(VerifyMailBase(dir.Path()), "");
}

// Messages added during a run get their keys in the rebuild at its end. The second block for 7
// therefore finds no stored 7 and is added as a new record, which the rebuild then takes out and
// dumps to the report.
TEST_F(PostloadRun, SecondBlockOfANumberGoesToTheReport) {
  ASSERT_EQ(Load(Numbered(7, "FIRST", "01-01-1993") + Numbered(8, "OTHER", "01-02-1993") +
                 Numbered(7, "SECOND", "01-03-1993"))
                .exitCode,
            0);
  EXPECT_EQ(Subjects(), (Names{"FIRST", "OTHER"}));
  const std::string report = halbtest::ReadFile(dir / "MAILFIL.MSG");
  const std::string dump = ExpectedMessage()
                               .Int32(field::kMsgNbr, 7)
                               .Text(field::kSubject, "SECOND")
                               .Date({1993, 1, 3})
                               .Bytes();
  EXPECT_EQ(ReportWithoutStamps(report), ReportEntry("         7", 1, dump));
  // Must stop the test when it fails: with a report shorter than a record the subtraction below
  // would wrap around and substr would throw.
  ASSERT_EQ(report.size(), ReportEntry("         7", 1, dump).size());
  ExpectStamped(report.substr(report.size() - kRecordSize));
  // The duplicate was found on key 1, and its date must not be left in key 2 pointing at a freed
  // slot.
  EXPECT_EQ(FindByKey(dir.Path(), 2, "19930103000000"), 0);
  EXPECT_EQ(VerifyMailBase(dir.Path()), "");
}

// All four numbers differ, so key 1 takes every message and the clashes come up in key 2. THIRD
// and FOURTH have no date and clash with each other for that reason.
TEST_F(PostloadRun, SameDateGoesToTheReportAlthoughTheNumbersDiffer) {
  ASSERT_EQ(Load(Numbered(1, "FIRST", "05-07-1993 13:45:09") +
                 Numbered(2, "SECOND", "05-07-1993 13:45:09") + Numbered(3, "THIRD") +
                 Numbered(4, "FOURTH"))
                .exitCode,
            0);
  EXPECT_EQ(Subjects(), (Names{"FIRST", "THIRD"}));
  const std::string second = ExpectedMessage()
                                 .Int32(field::kMsgNbr, 2)
                                 .Text(field::kSubject, "SECOND")
                                 .Date({1993, 5, 7, 13, 45, 9})
                                 .Bytes();
  const std::string fourth =
      ExpectedMessage().Int32(field::kMsgNbr, 4).Text(field::kSubject, "FOURTH").Bytes();
  // The entries follow the order of the records. A message without a date has a key of twelve
  // zeros, not the fourteen digits of a dated one.
  EXPECT_EQ(ReportWithoutStamps(halbtest::ReadFile(dir / "MAILFIL.MSG")),
            ReportEntry("19930507134509", 2, second) + ReportEntry("000000000000", 2, fourth));
  // Removed on key 2, so their number keys are gone too.
  EXPECT_EQ(FindByKey(dir.Path(), 1, NumberKey(2)), 0);
  EXPECT_EQ(FindByKey(dir.Path(), 1, NumberKey(4)), 0);
  EXPECT_EQ(VerifyMailBase(dir.Path()), "");
}

// Number 0 gets a key like any other number, so three such blocks in one list are duplicates of
// each other. The dates differ, which leaves key 1 as the one cause of the removal.
TEST_F(PostloadRun, BlocksWithoutNumberAreAddedAndTheFirstIsKept) {
  ASSERT_EQ(Load(Numbered(0, "FIRST", "01-01-1993") + Numbered(0, "SECOND", "01-02-1993") +
                 Numbered(0, "THIRD", "01-03-1993"))
                .exitCode,
            0);
  EXPECT_EQ(Subjects(), (Names{"FIRST"}));
  // Both later blocks are reported, in list order. The expected dumps set no number, so that field
  // keeps its default.
  EXPECT_EQ(
      ReportWithoutStamps(halbtest::ReadFile(dir / "MAILFIL.MSG")),
      ReportEntry(NumberKey(0), 1,
                  ExpectedMessage().Text(field::kSubject, "SECOND").Date({1993, 1, 2}).Bytes()) +
          ReportEntry(NumberKey(0), 1,
                      ExpectedMessage().Text(field::kSubject, "THIRD").Date({1993, 1, 3}).Bytes()));
  EXPECT_EQ(VerifyMailBase(dir.Path()), "");
}

// Here message 0 has its key from the first run, so blocks without a number replace it instead of
// being added.
TEST_F(PostloadRun, BlocksWithoutNumberReplaceAStoredMessageNumberedZero) {
  ASSERT_EQ(Load(Numbered(0, "ZERO", "01-01-1993") + Numbered(3, "THREE", "01-02-1993")).exitCode,
            0);
  // Clears away a report of the first run, if there is one, so that the check for MAILFIL.MSG
  // below speaks of the second run alone.
  std::remove((dir / "MAILFIL.MSG").c_str());
  // MSGNBR 0 and -5 are no number: both blocks replace message 0 in turn.
  ASSERT_EQ(
      Load(Numbered(0, "NONE", "01-03-1993") +
           Block({.tags = {{"MSGNBR", "-5"}, {"SUBJECT", "LAST"}, {"DATESTR", "01-04-1993"}}}))
          .exitCode,
      0);
  EXPECT_EQ(Subjects(), (Names{"LAST", "THREE"}));
  // The -5 is not stored: the record has the default number, with the subject and date of the last
  // block.
  EXPECT_EQ(WithoutStamp(Record(1)),
            ExpectedMessage().Text(field::kSubject, "LAST").Date({1993, 1, 4}).Bytes());
  EXPECT_FALSE(halbtest::FileExists(dir / "MAILFIL.MSG"));
  EXPECT_EQ(VerifyMailBase(dir.Path()), "");
}

// One way to spoil a database between two runs. Lambdas without captures convert to the plain
// function pointer, and the name ends up in the test's name.
struct Damage {
  const char* name;
  void (*apply)(const halbtest::ScratchFolder& dir);
};

// PostloadRun already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class PostloadRebuildsFirst : public PostloadRun, public ::testing::WithParamInterface<Damage> {};

TEST_P(PostloadRebuildsFirst, ThenImportsAndRebuildsAgain) {
  ASSERT_EQ(Load(Numbered(1, "ONE", "01-01-1993") + Numbered(2, "TWO", "01-02-1993")).exitCode, 0);
  // Has to come after a complete run, since both kinds of damage work on files which that run
  // created.
  GetParam().apply(dir);
  const RunResult run = Load(Numbered(3, "THREE", "01-03-1993"));
  EXPECT_EQ(run.exitCode, 0);
  // Only the first rebuild of the run ends the copy's line.
  EXPECT_EQ(run.out, Banner() + RebuildProgress(2) +
                         EchoText({.number = 3, .subject = "THREE", .date = {1993, 1, 3}}) +
                         "\n\n" + RebuildProgress(3, false) + "\n");
  // ONE and TWO come through the damage in their old order, and THREE is imported after the first
  // rebuild.
  EXPECT_EQ(Subjects(), (Names{"ONE", "TWO", "THREE"}));
  EXPECT_EQ(VerifyMailBase(dir.Path()), "");
}

// Offset in MAILFIL.DAT of the byte that the second damage sets. It lies inside the header area,
// ahead of the first record.
constexpr size_t kInUseMarker = 20;

INSTANTIATE_TEST_SUITE_P(Damages, PostloadRebuildsFirst,
                         ::testing::Values(Damage{"IndexMissing",
                                                  [](const halbtest::ScratchFolder& d) {
                                                    // The data file stays whole, so both keys have to be
                                                    // built again from the records alone.
                                                    std::remove((d / "MAILFIL.IX").c_str());
                                                  }},
                                           Damage{"DataFileMarkedInUse",
                                                  [](const halbtest::ScratchFolder& d) {
                                                    std::string data =
                                                        halbtest::ReadFile(d / "MAILFIL.DAT");
                                                    // One byte changes and the rest is written back as
                                                    // read, so the records are intact and the mark alone
                                                    // brings on the rebuild.
                                                    data[kInUseMarker] = 1;
                                                    halbtest::WriteFile(d / "MAILFIL.DAT", data);
                                                  }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls RunPostload directly, because Load would write a list. The database is created before the
// list is looked for, so an empty but usable one remains after exit code 1.
TEST_F(PostloadRun, MissingListStopsAfterCreatingWithoutRebuild) {
  const RunResult run = RunPostload(dir.Path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, Banner() + "\nMESSAGES.LST not Found! - aborting.\n");
  EXPECT_EQ(halbtest::FolderEntries(dir.Path()), (Names{"MAILFIL.DAT", "MAILFIL.IX"}));
  const MailBase base = ReadMailBase(dir.Path());
  EXPECT_TRUE(base.opened);
  EXPECT_EQ(base.live, 0);
}

TEST_F(PostloadRun, MissingListLeavesTheDatabaseAsItWas) {
  // Leaves a free slot where B was, so that a rebuild in the next run would change the size of the
  // data file.
  ASSERT_EQ(Load(Numbered(1, "A", "01-01-1993") + Numbered(1, "B", "01-02-1993")).exitCode, 0);
  std::remove((dir / "MESSAGES.LST").c_str());
  const std::string data = halbtest::ReadFile(dir / "MAILFIL.DAT");
  const std::string index = halbtest::ReadFile(dir / "MAILFIL.IX");
  const RunResult run = RunPostload(dir.Path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, Banner() + "\nMESSAGES.LST not Found! - aborting.\n");
  // A rebuild would have compacted the free slot of the removed duplicate.
  EXPECT_EQ(halbtest::ReadFile(dir / "MAILFIL.DAT"), data);
  // The index is compared byte for byte as well, since new key phases could alter it while the
  // data stayed the same.
  EXPECT_EQ(halbtest::ReadFile(dir / "MAILFIL.IX"), index);
}

}  // namespace
}  // namespace postload_test
