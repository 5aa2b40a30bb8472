// POSTLOAD on a disk that fills: under a file-size limit, on a small file
// system that fills part way through the list, and on one that fills during
// the final rebuild. Each failure is reported as the README says, no
// message that was stored is lost, and a run after the space is freed ends
// with every message of the list present exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/small_file_system.h"
#include "tests/tools/postload/message_files.h"
#include "tests/tools/postload/postload_child.h"

namespace postload_test {
namespace {

using importer_test::SmallFileSystem;

constexpr int kMessages = 40;
constexpr uint64_t kFileSystemSize = 1 << 20;
constexpr const char* kRebuildFailed = "Error rebuilding Message database!\nIsamErrorNum = 10075";

std::string Subject(int i) {
  return "M " + std::to_string(i);
}

// Dates apart to the day, so that no message repeats another's date key.
std::string List(int messages) {
  std::string list;
  for (int i = 1; i <= messages; ++i) {
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-1993", 1 + i / 28, 1 + i % 28);
    list += Numbered(i, Subject(i), date);
  }
  return list;
}

int NotStoredLines(const std::string& output) {
  int n = 0;
  for (size_t at = output.find(" not stored: BTInsertRecord failed, IsamErrorNum = 10075");
       at != std::string::npos; at = output.find(" not stored:", at + 1))
    ++n;
  return n;
}

void ExpectEveryMessage(const std::string& folder, int messages) {
  EXPECT_EQ(VerifyMailBase(folder), "");
  std::vector<std::string> stored = StoredSubjects(folder);
  std::vector<std::string> expected;
  for (int i = 1; i <= messages; ++i) expected.push_back(Subject(i));
  std::sort(stored.begin(), stored.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(stored, expected);
}

TEST(PostloadFullDisk, UnderAFileSizeLimitAndThenWithout) {
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / "MESSAGES.LST", List(12));
  // Files may grow to 20 KB: 8 messages fit.
  const RunResult limited = RunPostload(dir.Path(), {}, "", 20 * 1024);
  EXPECT_EQ(limited.exitCode, 0) << limited.out;
  EXPECT_EQ(NotStoredLines(limited.out), 12 - 8);
  EXPECT_EQ(ReadMailBase(dir.Path()).live, 8);
  const RunResult freed = RunPostload(dir.Path());
  EXPECT_EQ(freed.exitCode, 0) << freed.out;
  ExpectEveryMessage(dir.Path(), 12);
}

struct FullDisk {
  const char* name;
  uint64_t freeBytes;  // left free once the list is written
  bool partWayThroughTheList;
};

class PostloadOnAFullDisk : public ::testing::TestWithParam<FullDisk> {};

TEST_P(PostloadOnAFullDisk, ReportsItLosesNothingAndCompletesOnceFreed) {
  SmallFileSystem disk(kFileSystemSize);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  halbtest::WriteFile(disk / "MESSAGES.LST", List(kMessages));
  ASSERT_TRUE(disk.LeaveFree(GetParam().freeBytes));

  const RunResult full = RunPostload(disk.Path());
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_NE(full.out.find(kRebuildFailed), std::string::npos) << full.out;
  const int notStored = NotStoredLines(full.out);
  if (GetParam().partWayThroughTheList) {
    EXPECT_GT(notStored, 0);
    EXPECT_LT(notStored, kMessages);
  } else {
    EXPECT_EQ(notStored, 0);
  }
  // The saved file holds every message stored; it is kept for the next run.
  EXPECT_TRUE(halbtest::FileExists(disk / "MAILFIL.SAV"));

  disk.FreeSpace();
  const RunResult freed = RunPostload(disk.Path());
  EXPECT_EQ(freed.exitCode, 0) << freed.out;
  EXPECT_FALSE(halbtest::FileExists(disk / "MAILFIL.SAV"));
  ExpectEveryMessage(disk.Path(), kMessages);
}

INSTANTIATE_TEST_SUITE_P(Postload, PostloadOnAFullDisk,
                         ::testing::Values(FullDisk{"PartWayThroughTheList", 49152, true},
                                           FullDisk{"DuringTheRebuild", 131072, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace postload_test
