// ROSTLOAD's failures: each message and exit code of a run that cannot go
// on, and the report of a caller that cannot be stored.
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
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/expected_output.h"
#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {
namespace {

using importer_test::Failure;

// A list of one block.
std::string OneBlock() {
  return Block({{"NAME", "ANNA BELL"}});
}

class RostloadFails : public ::testing::TestWithParam<Failure> {};

TEST_P(RostloadFails, WithItsMessageAndExitCode) {
  importer_test::ExpectFailure(Rostload(), OneBlock(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, RostloadFails,
                         ::testing::ValuesIn(importer_test::FailuresOfAStart(Rostload())),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RostloadFailure, RebuildThatFailsKeepsTheSavedFileForTheNextRun) {
  importer_test::ExpectFailedRebuildKeepsTheSavedFile(Rostload(), OneBlock());
}

TEST(RostloadFailure, DataFileTooShortForARecordIsMadeAnew) {
  importer_test::ExpectTooShortDataFileMadeAnew(Rostload(), OneBlock(), 1);
}

TEST(RostloadFailure, FinalRebuildFailsOnAKeyTooLong) {
  halbtest::ScratchFolder dir;
  // The date key of 65535, 65535, 65535, 0, 0, 0 has 21 characters.
  halbtest::WriteFile(dir / "CALLERS.LST", Block({{"NAME", "ANNA BELL"},
                                                  {"DATEYEAR", "65535"},
                                                  {"DATEMONTH", "65535"},
                                                  {"DATEDAY", "65535"}}));
  const RunResult run = RunRostload(dir.Path());
  EXPECT_EQ(run.exitCode, 1);
  const std::string progress = ProgressLine(0, 1, 1) + ProgressLine(1, 1, 1);
  EXPECT_EQ(
      run.out,
      Banner() +
          EchoText({.block = 1, .name = "ANNA BELL", .date = {65535, 65535, 65535, 0, 0, 0}}) +
          "\n\n" + progress + "\nError rebuilding Caller database!\nIsamErrorNum = " +
          std::to_string(IsamErrKeyTooLong) + "\n");
}

TEST(RostloadFailure, CloseFailsWhenTheDataFileCannotBeWritten) {
  importer_test::ExpectFailedCloseKeepsTheDataFile(Rostload(), OneBlock());
}

// With files limited to the size of an index of one page per key, the data
// file takes 57 callers; the 58th and later cannot be stored.
constexpr long kIndexOfOnePagePerKey = 18300;
constexpr int kCallersThatFit = 57;

TEST(RostloadFailure, CallerThatCannotBeStoredIsShownAndTheRunGoesOn) {
  halbtest::ScratchFolder dir;
  std::string list;
  for (int i = 1; i <= kCallersThatFit + 2; ++i)
    list += Block({{"NAME", "CALLER " + std::to_string(i)}});
  halbtest::WriteFile(dir / "CALLERS.LST", list);
  const RunResult run = RunRostload(dir.Path(), {}, {}, "", kIndexOfOnePagePerKey);
  EXPECT_EQ(run.exitCode, 0);
  for (int block : {58, 59}) {
    std::string report =
        "Caller " + std::to_string(block) +
        " not stored: BTInsertRecord failed, IsamErrorNum = " + std::to_string(IsamErrShortWrite) +
        "";
    report.resize(79, ' ');
    const std::string echo = EchoText({.block = block, .name = "CALLER " + std::to_string(block)});
    EXPECT_NE(run.out.find(echo + "\n" + report + "\n"), std::string::npos) << block;
  }
  EXPECT_EQ(run.out.find("Caller 57 not"), std::string::npos);
  EXPECT_EQ(ReadCallerBase(dir.Path()).live, kCallersThatFit);
  EXPECT_EQ(VerifyCallerBase(dir.Path()), "");
}

// Callers `from` to `to`, each with a name of its own.
std::string Callers(int from, int to) {
  std::string list;
  for (int i = from; i <= to; ++i) list += Block({{"NAME", "CALLER " + std::to_string(i)}});
  return list;
}

// The database of `dir` holding ANNA BELL and CARL DORN, and a list of EVA
// FINK and GUS HALL.
void StoreTwoThenListTwo(const halbtest::ScratchFolder& dir) {
  halbtest::WriteFile(dir / "CALLERS.LST",
                      Block({{"NAME", "ANNA BELL"}}) + Block({{"NAME", "CARL DORN"}}));
  ASSERT_EQ(RunRostload(dir.Path()).exitCode, 0);
  halbtest::WriteFile(dir / "CALLERS.LST",
                      Block({{"NAME", "EVA FINK"}}) + Block({{"NAME", "GUS HALL"}}));
}

void ExpectCallers(const halbtest::ScratchFolder& dir, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) EXPECT_NE(FindByNameKey(dir.Path(), key), 0) << key;
  EXPECT_EQ(VerifyCallerBase(dir.Path()), "");
}

void PatchInt32(const std::string& path, size_t offset, int32_t value) {
  std::string bytes = halbtest::ReadFile(path);
  importer_test::PutLittleEndian(bytes, offset, static_cast<uint32_t>(value), 4);
  halbtest::WriteFile(path, bytes);
}

// A header that states another record length would have callers written
// over other callers: the fileblock is refused and stays as it is.
TEST(RostloadFailure, FileblockOfAnotherRecordLengthIsRefused) {
  importer_test::ExpectOtherRecordLengthRefused(Rostload(), Callers, 256);
}

// A data file shorter than its header's count, a free chain that starts at a
// live caller, an index file cut short: the run rebuilds first, keeping every
// complete caller, and then loads the list.
TEST(RostloadFailure, DamagedFileblockIsRebuiltBeforeTheImport) {
  struct Case {
    const char* name;
    void (*damage)(const halbtest::ScratchFolder& dir);
    std::vector<std::string> kept;
  } cases[] = {
      {"data file cut short",
       [](const halbtest::ScratchFolder& d) {
         halbtest::WriteFile(
             d / "USRSFIL.DAT",
             halbtest::ReadFile(d / "USRSFIL.DAT").substr(0, 2 * kRecordSize + 100));
       },
       {"BELLANNA"}},
      {"free chain at a live caller",
       [](const halbtest::ScratchFolder& d) {
         PatchInt32(d / "USRSFIL.DAT", 0, 1);
         PatchInt32(d / "USRSFIL.DAT", 4, 1);
       },
       {"BELLANNA", "DORNCARL"}},
      {"empty index file",
       [](const halbtest::ScratchFolder& d) { halbtest::WriteFile(d / "USRSFIL.IX", ""); },
       {"BELLANNA", "DORNCARL"}},
      {"index file cut short",
       [](const halbtest::ScratchFolder& d) {
         halbtest::WriteFile(d / "USRSFIL.IX", halbtest::ReadFile(d / "USRSFIL.IX").substr(0, 100));
       },
       {"BELLANNA", "DORNCARL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    halbtest::ScratchFolder dir;
    ASSERT_NO_FATAL_FAILURE(StoreTwoThenListTwo(dir));
    c.damage(dir);
    const RunResult run = RunRostload(dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out.find("not stored"), std::string::npos) << run.out;
    std::vector<std::string> keys = c.kept;
    keys.insert(keys.end(), {"FINKEVA", "HALLGUS"});
    ExpectCallers(dir, keys);
    EXPECT_EQ(ReadCallerBase(dir.Path()).live, static_cast<int32_t>(keys.size()));
  }
}

// The near misses: a header counting a few callers too few is rebuilt
// first; a journal of another state of the database, or one with a
// damaged first free, is not replayed.
TEST(RostloadFailure, HeaderCountingTooFewCallersIsRebuiltFirst) {
  importer_test::ExpectCountTooLowRebuiltFirst(Rostload(), Callers);
}

TEST(RostloadFailure, JournalOfAnotherStateIsNotReplayed) {
  importer_test::ExpectJournalOfAnotherStateRefused(Rostload(), Callers);
}

TEST(RostloadFailure, DamagedJournalIsNotReplayed) {
  importer_test::ExpectDamagedJournalRefused(Rostload(), Callers);
}

// A read error partway through the list: what was read is stored, the
// database rebuilt, and the run ends with the error and exit code 1.
TEST(RostloadFailure, ReadErrorOnTheListIsReported) {
  const RunResult run = importer_test::ExpectListReadErrorReported(Rostload(), Callers);
  EXPECT_NE(run.out.find(ProgressLine(1, 2, 2)), std::string::npos) << run.out;
}

// A commit that fails is a store that failed, not one that succeeded.
TEST(RostloadFailure, FailedCommitIsReported) {
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / "CALLERS.LST", Block({{"NAME", "ANNA BELL"}}));
  const RunResult run = RunRostload(dir.Path(), {}, {"HALB_FAULT=c1:31@USRSFIL.DAT"});
  EXPECT_NE(run.out.find("Caller 1 not stored: BTSyncFileBlock failed, IsamErrorNum = " +
                         std::to_string(IsamErrDos) + ""),
            std::string::npos)
      << run.out;
}

// A DIA file whose journal names no record kind of the engine.
TEST(RostloadFailure, JournalThatCannotBeReplayedIsNamed) {
  halbtest::ScratchFolder dir;
  ASSERT_NO_FATAL_FAILURE(StoreTwoThenListTwo(dir));
  const std::string data = halbtest::ReadFile(dir / "USRSFIL.DAT");
  halbtest::WriteFile(dir / "USRSFIL.DIA", std::string("\0\xB8\x0B\0\0\0\0", 7));
  const RunResult run = RunRostload(dir.Path());
  EXPECT_EQ(run.out,
            Banner() + "\nBTOpenFileBlock failed.\nIsamErrorNum = " +
                std::to_string(IsamErrRollbackFailed) +
                "\n"
                "USRSFIL.DIA holds a journal that cannot be replayed.\n"
                "A replay needs the data and index files it was written for, both writable.\n"
                "A journal of other files (a backup put back) or a damaged one is not replayed:\n"
                "move USRSFIL.DIA away and run again.\n\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(halbtest::ReadFile(dir / "USRSFIL.DAT"), data);
}

// A single station has the database to itself or not at all: while the
// fileblock is open elsewhere (here read-only) the run is refused at its
// open, before it changes a file, and ends with exit code 1 without a
// question; the next run stores the list.
TEST(RostloadFailure, SingleStationBesideAnOpenFileblockIsRefused) {
  halbtest::ScratchFolder dir;
  ASSERT_NO_FATAL_FAILURE(StoreTwoThenListTwo(dir));
  ASSERT_EQ(ReadCallerBase(dir.Path()).live, 2);  // starts the engine here
  const std::string data = halbtest::ReadFile(dir / "USRSFIL.DAT");
  FileBlock reader = nullptr;
  BTOpenFileBlock(reader, dir / "USRSFIL.DAT", true, false, false, false);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  const RunResult run = RunRostload(dir.Path());
  BTCloseFileBlock(reader);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, Banner() + "\nBTOpenFileBlock failed.\nIsamErrorNum = " +
                         std::to_string(IsamErrInUseElsewhere) +
                         "\n"
                         "The database is in use elsewhere.\n\n");
  EXPECT_EQ(halbtest::ReadFile(dir / "USRSFIL.DAT"), data);
  ASSERT_EQ(RunRostload(dir.Path()).exitCode, 0);
  ExpectCallers(dir, {"BELLANNA", "DORNCARL", "FINKEVA", "HALLGUS"});
}

}  // namespace
}  // namespace rostload_test
