// POSTLOAD killed at points of a run, then run again with the same list: no
// message is lost and the database verifies. A saved data file left by an
// interrupted rebuild holds the only complete copy of the messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/postload/expected_output.h"
#include "tests/tools/postload/message_files.h"
#include "tests/tools/postload/postload_child.h"

namespace postload_test {
namespace {

// More stored messages than the killed run can copy beyond the point where
// it is killed: the saved file then holds messages found nowhere else.
constexpr int kStoredMessages = 120;
constexpr int kListMessages = 120;
constexpr int kReplaced = 5;
// A small output pipe keeps the killed run close behind what was read.
constexpr int kPipeBytes = 4096;

// Numbers from `first` on, each with a date of its own: the minute and
// second count the messages.
std::string MessageList(const char* prefix, int first, int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    const int n = first + i;
    char date[32];
    std::snprintf(date, sizeof date, "06-01-1993 %02d:%02d:%02d", n / 3600, n / 60 % 60, n % 60);
    list += Block({.tags = {{"MSGNBR", std::to_string(n)},
                            {"SUBJECT", std::string(prefix) + " " + std::to_string(n)},
                            {"DATESTR", date}},
                   .body = {"Line one of " + std::to_string(n), "Line two"}});
  }
  return list;
}

std::multiset<std::string> ExpectedSubjects() {
  std::multiset<std::string> subjects;
  for (int n = 1; n <= kReplaced; ++n) subjects.insert("AGAIN " + std::to_string(n));
  for (int n = kReplaced + 1; n <= kStoredMessages; ++n)
    subjects.insert("OLD " + std::to_string(n));
  for (int n = kStoredMessages + 1; n <= kStoredMessages + kListMessages; ++n)
    subjects.insert("NEW " + std::to_string(n));
  return subjects;
}

// A database of the OLD messages, and a list of NEW ones plus replacements
// of some OLD ones, ready for the run to be interrupted.
class PostloadInterrupted : public ::testing::Test {
 protected:
  void SetUp() override {
    halbtest::WriteFile(dir / "MESSAGES.LST", MessageList("OLD", 1, kStoredMessages));
    ASSERT_EQ(RunPostload(dir.Path()).exitCode, 0);
    halbtest::WriteFile(dir / "MESSAGES.LST",
                        MessageList("NEW", kStoredMessages + 1, kListMessages) +
                            MessageList("AGAIN", 1, kReplaced));
  }

  // Runs POSTLOAD and kills it once its output holds `marker`.
  void KillAt(const std::string& marker) {
    ProgramChild child(
        {.program = HALB_BIN_POSTLOAD, .folder = dir.Path(), .outputPipeSize = kPipeBytes});
    ASSERT_TRUE(child.ReadUntil(marker)) << child.Output().substr(0, 300);
    child.Kill();
    ASSERT_EQ(child.Wait(), 128 + 9);
  }

  // Runs POSTLOAD and kills it as soon as the saved data file exists.
  void KillWhenSaved() {
    ProgramChild child(
        {.program = HALB_BIN_POSTLOAD, .folder = dir.Path(), .outputPipeSize = kPipeBytes});
    while (!halbtest::FileExists(dir / "MAILFIL.SAV"))
      ASSERT_TRUE(child.ReadFor(1)) << child.Output();
    child.Kill();
    ASSERT_EQ(child.Wait(), 128 + 9);
  }

  // Messages added before the kill have no keys yet, so the next run adds
  // them once more and the rebuild reports the second copies: `reportFree`
  // is false where that can happen.
  void ExpectEveryMessage(bool reportFree = true) {
    const RunResult run = RunPostload(dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.out.substr(run.out.size() - 300);
    std::multiset<std::string> subjects;
    for (const std::string& subject : StoredSubjects(dir.Path())) subjects.insert(subject);
    EXPECT_EQ(subjects, ExpectedSubjects());
    if (reportFree) {
      EXPECT_FALSE(halbtest::FileExists(dir / "MAILFIL.MSG"));
    }
    EXPECT_EQ(VerifyMailBase(dir.Path()), "");
  }

  halbtest::ScratchFolder dir;
};

TEST_F(PostloadInterrupted, DuringTheImport) {
  KillAt("[NEW 200");
  ExpectEveryMessage(false);
}

TEST_F(PostloadInterrupted, WhenTheSavedFileAppears) {
  KillWhenSaved();
  ExpectEveryMessage();
}

TEST_F(PostloadInterrupted, DuringTheCopy) {
  KillAt(Progress(0, 20, 20));
  EXPECT_TRUE(halbtest::FileExists(dir / "MAILFIL.SAV"));
  ExpectEveryMessage();
}

TEST_F(PostloadInterrupted, DuringTheCopyTwiceInARow) {
  KillAt(Progress(0, 20, 20));
  // The next run completes the interrupted rebuild first, and is killed in it.
  KillAt(Progress(0, 10, 10));
  EXPECT_TRUE(halbtest::FileExists(dir / "MAILFIL.SAV"));
  ExpectEveryMessage();
}

TEST_F(PostloadInterrupted, DuringTheNumberKey) {
  KillAt(Progress(1, 60, 60));
  ExpectEveryMessage();
}

TEST_F(PostloadInterrupted, DuringTheDateKey) {
  KillAt(Progress(2, 100, 100));
  ExpectEveryMessage();
}

// The state a run leaves when it ends between moving the data file aside
// and creating the new one: the saved file and nothing else.
TEST_F(PostloadInterrupted, BetweenTheRenameAndTheCreate) {
  ASSERT_EQ(std::rename((dir / "MAILFIL.DAT").c_str(), (dir / "MAILFIL.SAV").c_str()), 0);
  ASSERT_EQ(std::remove((dir / "MAILFIL.IX").c_str()), 0);
  ExpectEveryMessage();
}

// The state a run leaves when it ends after the copy and before the saved
// file is deleted: the new data file and the saved file both complete.
TEST_F(PostloadInterrupted, AfterTheCopyBeforeTheSavedFileIsDeleted) {
  halbtest::WriteFile(dir / "MAILFIL.SAV", halbtest::ReadFile(dir / "MAILFIL.DAT"));
  ExpectEveryMessage();
}

}  // namespace
}  // namespace postload_test
