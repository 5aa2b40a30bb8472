// ROSTLOAD killed at points of a run, then run again with the same list:
// no caller is lost and the database verifies. A saved data file left by an
// interrupted rebuild holds the only complete copy of the callers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/expected_output.h"
#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {
namespace {

// More stored callers than the killed run can copy beyond the point where
// it is killed: the saved file then holds callers found nowhere else.
constexpr int kStoredCallers = 150;
constexpr int kListCallers = 150;
// A small output pipe keeps the killed run close behind what was read: at
// most 4096 bytes, some 60 progress lines.
constexpr int kPipeBytes = 4096;

std::string CallerList(const char* prefix, int count) {
  std::string list;
  for (int i = 1; i <= count; ++i)
    list += Block({{"NAME", std::string(prefix) + " " + std::to_string(i)},
                   {"SECURITY", std::to_string(i)},
                   {"LOGONS", std::to_string(i % 7)},
                   {"STATE", i % 2 ? "OREGON" : "UTAH"}});
  return list;
}

std::set<std::string> ExpectedNames() {
  std::set<std::string> names;
  for (int i = 1; i <= kStoredCallers; ++i) names.insert("OLD " + std::to_string(i));
  for (int i = 1; i <= kListCallers; ++i) names.insert("NEW " + std::to_string(i));
  return names;
}

// A database of the OLD callers, and the list of the NEW ones plus a
// replacement of some OLD ones, ready for the run to be interrupted.
class RostloadInterrupted : public ::testing::Test {
 protected:
  void SetUp() override {
    halbtest::WriteFile(dir / "CALLERS.LST", CallerList("OLD", kStoredCallers));
    ASSERT_EQ(RunRostload(dir.Path()).exitCode, 0);
    halbtest::WriteFile(dir / "CALLERS.LST",
                        CallerList("NEW", kListCallers) + CallerList("OLD", 5));
  }

  // Runs ROSTLOAD and kills it once its output holds `marker`.
  void KillAt(const std::string& marker) {
    ProgramChild child(
        {.program = HALB_BIN_ROSTLOAD, .folder = dir.Path(), .outputPipeSize = kPipeBytes});
    ASSERT_TRUE(child.ReadUntil(marker)) << child.Output();
    child.Kill();
    ASSERT_EQ(child.Wait(), 128 + 9);
  }

  // Runs ROSTLOAD and kills it as soon as the saved data file exists.
  void KillWhenSaved() {
    ProgramChild child(
        {.program = HALB_BIN_ROSTLOAD, .folder = dir.Path(), .outputPipeSize = kPipeBytes});
    while (!halbtest::FileExists(dir / "USRSFIL.SAV"))
      ASSERT_TRUE(child.ReadFor(1)) << child.Output();
    child.Kill();
    ASSERT_EQ(child.Wait(), 128 + 9);
  }

  void ExpectEveryCaller() {
    const RunResult run = RunRostload(dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.out.substr(run.out.size() - 300);
    std::multiset<std::string> names;
    for (const std::string& record : ReadCallerBase(dir.Path()).records)
      if (IsLive(record)) names.insert(NameOf(record));
    const std::set<std::string> expected = ExpectedNames();
    EXPECT_EQ(names, std::multiset<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(VerifyCallerBase(dir.Path()), "");
  }

  halbtest::ScratchFolder dir;
};

TEST_F(RostloadInterrupted, DuringTheImport) {
  KillAt(EchoText({.block = 100, .name = "NEW 100", .security = 100}));
  ExpectEveryCaller();
}

TEST_F(RostloadInterrupted, WhenTheSavedFileAppears) {
  KillWhenSaved();
  ExpectEveryCaller();
}

TEST_F(RostloadInterrupted, DuringTheCopy) {
  KillAt(ProgressLine(0, 20, 20));
  EXPECT_TRUE(halbtest::FileExists(dir / "USRSFIL.SAV"));
  ExpectEveryCaller();
}

TEST_F(RostloadInterrupted, DuringTheCopyTwiceInARow) {
  KillAt(ProgressLine(0, 20, 20));
  // The next run completes the interrupted rebuild first, and is killed in it.
  KillAt(ProgressLine(0, 10, 10));
  EXPECT_TRUE(halbtest::FileExists(dir / "USRSFIL.SAV"));
  ExpectEveryCaller();
}

TEST_F(RostloadInterrupted, DuringTheNameKey) {
  KillAt(ProgressLine(1, 60, 60));
  ExpectEveryCaller();
}

TEST_F(RostloadInterrupted, DuringALaterKey) {
  KillAt(ProgressLine(4, 100, 100));
  ExpectEveryCaller();
}

// The state a run leaves when it ends between moving the data file aside
// and creating the new one: the saved file and nothing else.
TEST_F(RostloadInterrupted, BetweenTheRenameAndTheCreate) {
  ASSERT_EQ(std::rename((dir / "USRSFIL.DAT").c_str(), (dir / "USRSFIL.SAV").c_str()), 0);
  ASSERT_EQ(std::remove((dir / "USRSFIL.IX").c_str()), 0);
  ExpectEveryCaller();
}

// The state a run leaves when it ends after the copy and before the saved
// file is deleted: the new data file and the saved file both complete.
TEST_F(RostloadInterrupted, AfterTheCopyBeforeTheSavedFileIsDeleted) {
  halbtest::WriteFile(dir / "USRSFIL.SAV", halbtest::ReadFile(dir / "USRSFIL.DAT"));
  ExpectEveryCaller();
  EXPECT_FALSE(halbtest::FileExists(dir / "USRSFIL.MSG"));
}

}  // namespace
}  // namespace rostload_test
