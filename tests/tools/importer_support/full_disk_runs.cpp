/*
 * Runs an importer out of space in two ways, by a file-size limit and by a small file system that
 * is filled up, then repeats the run with space available. The first run must report what it could
 * not store. The second must bring the database to the full list, which the load's own callbacks
 * check.
 */
#include "tests/tools/importer_support/full_disk_runs.h"

#include <gtest/gtest.h>

#include "isam/isam.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/small_file_system.h"

namespace importer_test {
namespace {

constexpr uint64_t kFileSystemSize = 1 << 20;

}  // namespace

// Matches the whole message with its error number, so a block refused for another reason is not
// counted.
int NotStoredLines(const std::string& output) {
  const std::string line =
      " not stored: BTInsertRecord failed, IsamErrorNum = " + std::to_string(IsamErrShortWrite) +
      "";
  int n = 0;
  // The search resumes one character past the last hit, and find returns npos at the end, so an
  // output without the line gives 0.
  for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1)) ++n;
  return n;
}

void ExpectLoadUnderAFileSizeLimit(const FullDiskLoad& load, int listed, long limit, int fit) {
  const Importer& importer = load.importer;
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / importer.listName, load.list(listed));
  const halbtest::RunResult limited = RunImporter(importer, dir.Path(), {}, limit);
  EXPECT_EQ(limited.exitCode, 0) << limited.out;
  // With 10 blocks listed and 4 that fit, 6 lines must report a block not stored and 4 records
  // must be live.
  EXPECT_EQ(NotStoredLines(limited.out), listed - fit);
  EXPECT_EQ(importer.liveRecords(dir.Path()), fit);
  const halbtest::RunResult freed = RunImporter(importer, dir.Path());
  EXPECT_EQ(freed.exitCode, 0) << freed.out;
  load.expectEvery(dir.Path(), listed);
}

void ExpectFullDiskReportedAndRecovered(const FullDiskLoad& load, int blocks,
                                        const FullDisk& disk) {
  const Importer& importer = load.importer;
  SmallFileSystem small(kFileSystemSize);
  if (!small.Mounted()) GTEST_SKIP() << small.Reason();
  halbtest::WriteFile(small / importer.listName, load.list(blocks));
  // The list is written before the space is taken, so it is complete on the disk and only the
  // importer's own files run short.
  ASSERT_TRUE(small.LeaveFree(disk.freeBytes));

  const halbtest::RunResult full = RunImporter(importer, small.Path());
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_NE(full.out.find(importer.RebuildError() +
                          "\nIsamErrorNum = " + std::to_string(IsamErrShortWrite) + ""),
            std::string::npos)
      << full.out;
  const int notStored = NotStoredLines(full.out);
  // The two cases differ in where the disk fills: in the list, some but not all blocks are
  // refused; otherwise every block is stored and only the rebuild fails.
  if (disk.partWayThroughTheList) {
    EXPECT_GT(notStored, 0);
    EXPECT_LT(notStored, blocks);
  } else {
    EXPECT_EQ(notStored, 0);
  }
  // The saved file holds every block stored; it is kept for the next run.
  EXPECT_TRUE(halbtest::FileExists(small / importer.File(".SAV")));

  // The same list is still in place, so the second run meets both the saved file and the blocks it
  // had refused.
  small.FreeSpace();
  const halbtest::RunResult freed = RunImporter(importer, small.Path());
  EXPECT_EQ(freed.exitCode, 0) << freed.out;
  EXPECT_FALSE(halbtest::FileExists(small / importer.File(".SAV")));
  load.expectEvery(small.Path(), blocks);
}

}  // namespace importer_test
