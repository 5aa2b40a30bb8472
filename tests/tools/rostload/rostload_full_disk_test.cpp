// ROSTLOAD on a disk that fills: under a file-size limit, on a small file
// system that fills part way through the list, and on one that fills during
// the final rebuild. Each failure is reported as the README says, no caller
// that was stored is lost, and a run after the space is freed ends with
// every caller of the list present exactly once.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/small_file_system.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {
namespace {

using importer_test::SmallFileSystem;

constexpr int kCallers = 100;
constexpr uint64_t kFileSystemSize = 1 << 20;
constexpr const char* kRebuildFailed = "Error rebuilding Caller database!\nIsamErrorNum = 10075";

std::string Name(int i) {
  return "CALLER " + std::to_string(i);
}

std::string List(int callers) {
  std::string list;
  for (int i = 1; i <= callers; ++i) list += Block({{"NAME", Name(i)}});
  return list;
}

int NotStoredLines(const std::string& output) {
  int n = 0;
  for (size_t at = output.find(" not stored: BTInsertRecord failed, IsamErrorNum = 10075");
       at != std::string::npos; at = output.find(" not stored:", at + 1))
    ++n;
  return n;
}

// Every caller of the list, once: the name key is unique.
void ExpectEveryCaller(const std::string& folder, int callers) {
  EXPECT_EQ(ReadCallerBase(folder).live, callers);
  EXPECT_EQ(VerifyCallerBase(folder), "");
  for (int i = 1; i <= callers; ++i) {
    EXPECT_NE(FindByNameKey(folder, std::to_string(i) + "CALLER"), 0) << Name(i);
  }
}

TEST(RostloadFullDisk, UnderAFileSizeLimitAndThenWithout) {
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / "CALLERS.LST", List(70));
  // Files may grow to about one index page per key: 57 callers fit.
  const RunResult limited = RunRostload(dir.Path(), {}, {}, "", 18300);
  EXPECT_EQ(limited.exitCode, 0) << limited.out;
  EXPECT_EQ(NotStoredLines(limited.out), 70 - 57);
  EXPECT_EQ(ReadCallerBase(dir.Path()).live, 57);
  const RunResult freed = RunRostload(dir.Path());
  EXPECT_EQ(freed.exitCode, 0) << freed.out;
  ExpectEveryCaller(dir.Path(), 70);
}

struct FullDisk {
  const char* name;
  uint64_t freeBytes;  // left free once the list is written
  bool partWayThroughTheList;
};

class RostloadOnAFullDisk : public ::testing::TestWithParam<FullDisk> {};

TEST_P(RostloadOnAFullDisk, ReportsItLosesNothingAndCompletesOnceFreed) {
  SmallFileSystem disk(kFileSystemSize);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  halbtest::WriteFile(disk / "CALLERS.LST", List(kCallers));
  ASSERT_TRUE(disk.LeaveFree(GetParam().freeBytes));

  const RunResult full = RunRostload(disk.Path());
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_NE(full.out.find(kRebuildFailed), std::string::npos) << full.out;
  const int notStored = NotStoredLines(full.out);
  if (GetParam().partWayThroughTheList) {
    EXPECT_GT(notStored, 0);
    EXPECT_LT(notStored, kCallers);
  } else {
    EXPECT_EQ(notStored, 0);
  }
  // The saved file holds every caller stored; it is kept for the next run.
  EXPECT_TRUE(halbtest::FileExists(disk / "USRSFIL.SAV"));

  disk.FreeSpace();
  const RunResult freed = RunRostload(disk.Path());
  EXPECT_EQ(freed.exitCode, 0) << freed.out;
  EXPECT_FALSE(halbtest::FileExists(disk / "USRSFIL.SAV"));
  ExpectEveryCaller(disk.Path(), kCallers);
}

INSTANTIATE_TEST_SUITE_P(Rostload, RostloadOnAFullDisk,
                         ::testing::Values(FullDisk{"PartWayThroughTheList", 32768, true},
                                           FullDisk{"DuringTheRebuild", 57344, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rostload_test
