// ROSTLOAD's failures: each message and exit code of a run that cannot go
// on, and the report of a caller that cannot be stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/importer_support/failure_case.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/expected_output.h"
#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {
namespace {

using importer_test::Failure;
using importer_test::Nothing;

// A data file header for records of this program.
std::string DataHeader(int32_t allocated, int32_t keyCount) {
  return importer_test::DataHeader(kRecordSize, allocated, keyCount);
}

class RostloadFails : public ::testing::TestWithParam<Failure> {};

TEST_P(RostloadFails, WithItsMessageAndExitCode) {
  TempFolder dir;
  WriteFile(dir / "CALLERS.LST", Block({{"NAME", "ANNA BELL"}}));
  GetParam().setup(dir);
  const RunResult run = RunRostload(dir.Path(), {}, GetParam().env);
  EXPECT_EQ(run.output, Banner() + GetParam().shown);
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
}

const std::string kNoEngine = "\nBTInitIsam failed. Not enough memory available\nIsamErrorNum = ";

INSTANTIATE_TEST_SUITE_P(
    Table, RostloadFails,
    ::testing::Values(
        Failure{"UnknownNetworkType", Nothing, {"HALB_NETTYPE=7"}, kNoEngine + "10310\n\n", 1},
        Failure{"UnreadableNetworkType", Nothing, {"HALB_NETTYPE=two"}, kNoEngine + "10310\n\n", 1},
        Failure{
            "NoMemoryForThePool", Nothing, {"HALB_FREE_MEMORY=100"}, kNoEngine + "10000\n\n", 1},
        Failure{"CreateFails",
                [](const TempFolder& d) { std::filesystem::create_directory(d / "USRSFIL.IX"); },
                {},
                "\nBTCreateFileBlock failed.\nIsamErrorNum = 10140\n\n",
                1},
        Failure{"OpenFailsOnADamagedHeader",
                [](const TempFolder& d) {
                  WriteFile(d / "USRSFIL.DAT", DataHeader(0, 101) + std::string(291, '\0'));
                },
                {},
                "\nBTOpenFileBlock failed.\nIsamErrorNum = 10060\n\n",
                1},
        Failure{"RebuildFailsBeforeTheImport",
                [](const TempFolder& d) { WriteFile(d / "USRSFIL.DAT", DataHeader(0, 6)); },
                {},
                "\nError rebuilding Caller database!\nIsamErrorNum = 10070\n",
                1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RostloadFailure, RebuildThatFailsKeepsTheSavedFileForTheNextRun) {
  TempFolder dir;
  WriteFile(dir / "CALLERS.LST", Block({{"NAME", "ANNA BELL"}}));
  const std::string data = DataHeader(0, 6);
  WriteFile(dir / "USRSFIL.DAT", data);
  for (int run = 1; run <= 2; ++run) {
    EXPECT_EQ(RunRostload(dir.Path()).exitCode, 1);
    EXPECT_EQ(ReadFile(dir / "USRSFIL.SAV"), data) << "run " << run;
  }
}

TEST(RostloadFailure, FinalRebuildFailsOnAKeyTooLong) {
  TempFolder dir;
  // The date key of 65535, 65535, 65535, 0, 0, 0 has 21 characters.
  WriteFile(dir / "CALLERS.LST", Block({{"NAME", "ANNA BELL"},
                                        {"DATEYEAR", "65535"},
                                        {"DATEMONTH", "65535"},
                                        {"DATEDAY", "65535"}}));
  const RunResult run = RunRostload(dir.Path());
  EXPECT_EQ(run.exitCode, 1);
  const std::string progress = ProgressLine(0, 1, 1) + ProgressLine(1, 1, 1);
  EXPECT_EQ(
      run.output,
      Banner() +
          EchoText({.block = 1, .name = "ANNA BELL", .date = {65535, 65535, 65535, 0, 0, 0}}) +
          "\n\n" + progress + "\nError rebuilding Caller database!\nIsamErrorNum = 10125\n");
}

TEST(RostloadFailure, CloseFailsWhenTheDataFileCannotBeWritten) {
  TempFolder dir;
  WriteFile(dir / "CALLERS.LST", Block({{"NAME", "ANNA BELL"}}));
  ASSERT_EQ(RunRostload(dir.Path()).exitCode, 0);
  const std::string data = ReadFile(dir / "USRSFIL.DAT");
  WriteFile(dir / "CALLERS.LST", "");
  const RunResult run = RunRostload(dir.Path(), {}, {"HALB_FAULT=w1+:29@USRSFIL.DAT"});
  EXPECT_EQ(run.output, Banner() + "\n\nBTCloseFileBlock failed.\nIsamErrorNum = 10160\n\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(ReadFile(dir / "USRSFIL.DAT"), data);
}

// With files limited to the size of an index of one page per key, the data
// file takes 57 callers; the 58th and later cannot be stored.
constexpr long kIndexOfOnePagePerKey = 18300;
constexpr int kCallersThatFit = 57;

TEST(RostloadFailure, CallerThatCannotBeStoredIsShownAndTheRunGoesOn) {
  TempFolder dir;
  std::string list;
  for (int i = 1; i <= kCallersThatFit + 2; ++i)
    list += Block({{"NAME", "CALLER " + std::to_string(i)}});
  WriteFile(dir / "CALLERS.LST", list);
  const RunResult run = RunRostload(dir.Path(), {}, {}, "", kIndexOfOnePagePerKey);
  EXPECT_EQ(run.exitCode, 0);
  for (int block : {58, 59}) {
    std::string report = "Caller " + std::to_string(block) +
                         " not stored: BTInsertRecord failed, IsamErrorNum = 10075";
    report.resize(79, ' ');
    const std::string echo = EchoText({.block = block, .name = "CALLER " + std::to_string(block)});
    EXPECT_NE(run.output.find(echo + "\n" + report + "\n"), std::string::npos) << block;
  }
  EXPECT_EQ(run.output.find("Caller 57 not"), std::string::npos);
  EXPECT_EQ(ReadCallerBase(dir.Path()).live, kCallersThatFit);
  EXPECT_EQ(VerifyCallerBase(dir.Path()), "");
}

}  // namespace
}  // namespace rostload_test
