// POSTLOAD's failures: each message and exit code of a run that cannot go
// on, the saved data file that a failed rebuild leaves, and the report of a
// message that cannot be stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "isam/isam.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/failure_case.h"
#include "tests/tools/importer_support/near_miss_runs.h"
#include "tests/tools/postload/expected_output.h"
#include "tests/tools/postload/message_files.h"
#include "tests/tools/postload/postload_child.h"

namespace postload_test {
namespace {

using importer_test::Failure;

// A list of one block.
std::string OneBlock() {
  return Numbered(1, "ONE");
}

class PostloadFails : public ::testing::TestWithParam<Failure> {};

TEST_P(PostloadFails, WithItsMessageAndExitCode) {
  importer_test::ExpectFailure(Postload(), OneBlock(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, PostloadFails,
                         ::testing::ValuesIn(importer_test::FailuresOfAStart(Postload())),
                         [](const auto& info) { return std::string(info.param.name); });

// A leftover saved data file is never deleted: it may be the only copy of
// the messages.
TEST(PostloadFailure, RebuildThatFailsKeepsTheSavedFileForTheNextRun) {
  importer_test::ExpectFailedRebuildKeepsTheSavedFile(Postload(), OneBlock());
}

TEST(PostloadFailure, DataFileTooShortForARecordIsMadeAnew) {
  importer_test::ExpectTooShortDataFileMadeAnew(Postload(), OneBlock(), 1);
}

TEST(PostloadFailure, FinalRebuildFailsOnADateKeyOfSixteenCharacters) {
  halbtest::ScratchFolder dir;
  // 1993, 100, 100, 0, 0, 0 gives the date key 1993100100000000.
  halbtest::WriteFile(dir / "MESSAGES.LST",
                      Numbered(1, "ONE", "01-01-1993") + Block({.tags = {{"MSGNBR", "2"},
                                                                         {"SUBJECT", "TWO"},
                                                                         {"DATEYEAR", "1993"},
                                                                         {"DATEMONTH", "100"},
                                                                         {"DATEDAY", "100"}}}));
  const RunResult run = RunPostload(dir.Path());
  EXPECT_EQ(run.exitCode, 1);
  const std::string progress = Progress(0, 1, 1) + Progress(0, 2, 2) + "\n" + Progress(1, 1, 1) +
                               Progress(1, 2, 2) + Progress(2, 1, 1);
  EXPECT_EQ(run.out, Banner() + EchoText({.number = 1, .subject = "ONE", .date = {1993, 1, 1}}) +
                         EchoText({.number = 2, .subject = "TWO", .date = {1993, 100, 100}}) +
                         "\n\n" + progress +
                         "\nError rebuilding Message database!\nIsamErrorNum = " +
                         std::to_string(IsamErrKeyTooLong) + "\n");
  // The copy was complete: the data file holds both messages, no saved file.
  EXPECT_FALSE(halbtest::FileExists(dir / "MAILFIL.SAV"));
  EXPECT_EQ(halbtest::ReadFile(dir / "MAILFIL.DAT").size(), 3 * kRecordSize);
}

TEST(PostloadFailure, CloseFailsWhenTheDataFileCannotBeWritten) {
  importer_test::ExpectFailedCloseKeepsTheDataFile(Postload(), OneBlock());
}

// With files limited to 20 KB the data file takes its header and 8
// messages; the 9th and later cannot be stored.
constexpr long kTwentyKilobytes = 20 * 1024;
constexpr int kMessagesThatFit = 8;

TEST(PostloadFailure, MessageThatCannotBeStoredIsShownAndTheRunGoesOn) {
  halbtest::ScratchFolder dir;
  std::string list;
  for (int i = 1; i <= kMessagesThatFit + 2; ++i)
    list += Numbered(i, "M " + std::to_string(i), "01-" + std::to_string(10 + i) + "-1993");
  halbtest::WriteFile(dir / "MESSAGES.LST", list);
  const RunResult run = RunPostload(dir.Path(), {}, "", kTwentyKilobytes);
  EXPECT_EQ(run.exitCode, 0);
  for (int block : {9, 10}) {
    std::string report =
        "Message " + std::to_string(block) +
        " not stored: BTInsertRecord failed, IsamErrorNum = " + std::to_string(IsamErrShortWrite) +
        "";
    report.resize(79, ' ');
    const std::string echo = EchoText({.number = block,
                                       .subject = "M " + std::to_string(block),
                                       .date = {1993, 1, static_cast<uint16_t>(10 + block)}});
    EXPECT_NE(run.out.find(echo + report + "\n"), std::string::npos) << block;
  }
  EXPECT_EQ(run.out.find("Message 8 not"), std::string::npos);
  EXPECT_EQ(ReadMailBase(dir.Path()).live, kMessagesThatFit);
  EXPECT_EQ(VerifyMailBase(dir.Path()), "");
}

// Messages `from` to `to`, each with a number and a date of its own.
std::string Messages(int from, int to) {
  std::string list;
  for (int i = from; i <= to; ++i)
    list += Numbered(i, "M " + std::to_string(i), "01-" + std::to_string(i + 10) + "-1993");
  return list;
}

TEST(PostloadFailure, FileblockOfAnotherRecordLengthIsRefused) {
  importer_test::ExpectOtherRecordLengthRefused(Postload(), Messages, 2000);
}

// The near misses of a damaged database: a header counting a few messages
// too few is rebuilt first; a journal of another state of the database, or
// one with a damaged first free, is not replayed.
TEST(PostloadFailure, HeaderCountingTooFewMessagesIsRebuiltFirst) {
  importer_test::ExpectCountTooLowRebuiltFirst(Postload(), Messages);
}

TEST(PostloadFailure, JournalOfAnotherStateIsNotReplayed) {
  importer_test::ExpectJournalOfAnotherStateRefused(Postload(), Messages);
}

TEST(PostloadFailure, DamagedJournalIsNotReplayed) {
  importer_test::ExpectDamagedJournalRefused(Postload(), Messages);
}

TEST(PostloadFailure, ReadErrorOnTheListIsReported) {
  importer_test::ExpectListReadErrorReported(Postload(), Messages);
}

}  // namespace
}  // namespace postload_test
