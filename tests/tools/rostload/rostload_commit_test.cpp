// ROSTLOAD commits each stored caller once, added or replaced: one commit
// of the data file per block. The index, which the import does not write,
// is committed once, at the first block, because it was just opened. On a
// network an added caller's journal is committed too; the index still once.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/commit_log.h"
#include "tests/tools/importer_support/other_station.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {
namespace {

constexpr int kBlocks = 20;

std::string Callers(int first, int count) {
  std::string list;
  for (int i = first; i < first + count; ++i)
    list += Block({{"NAME", "CALLER " + std::to_string(i)}, {"SECURITY", std::to_string(i)}});
  return list;
}

TEST(RostloadCommits, OnePerStoredCaller) {
  halbtest::ScratchFolder dir;
  const std::string log = dir / "commits.log";
  const std::map<std::string, int> expected = {{"USRSFIL.DAT", kBlocks}, {"USRSFIL.IX", 1}};
  // All added to a new database, then half of them replaced and half added.
  for (const std::string& list : {Callers(1, kBlocks), Callers(kBlocks / 2 + 1, kBlocks)}) {
    halbtest::WriteFile(dir / "CALLERS.LST", list);
    std::remove(log.c_str());
    ASSERT_EQ(RunRostload(dir.Path(), {}, importer_test::CommitLogEnvironment(log)).exitCode, 0);
    EXPECT_EQ(importer_test::CommitsBeforeTheRebuild(log), expected);
  }
  EXPECT_EQ(ReadCallerBase(dir.Path()).live, kBlocks * 3 / 2);
}

TEST(RostloadCommits, OnANetworkTheJournalOnlyOfAnAddedCaller) {
  halbtest::ScratchFolder dir;
  const std::string log = dir / "commits.log";
  std::vector<std::string> env = importer_test::CommitLogEnvironment(log);
  env.insert(env.end(), importer_test::kStationOne.begin(), importer_test::kStationOne.end());
  // Added: the data file and the journal each block. Then replaced ones,
  // which write no journal, and added ones; the journal that the lock
  // cleared is committed at the first block.
  const std::map<std::string, int> added = {
      {"USRSFIL.DAT", kBlocks}, {"USRSFIL.DIA", kBlocks}, {"USRSFIL.IX", 1}};
  const std::map<std::string, int> mixed = {
      {"USRSFIL.DAT", kBlocks}, {"USRSFIL.DIA", kBlocks / 2 + 1}, {"USRSFIL.IX", 1}};
  halbtest::WriteFile(dir / "CALLERS.LST", Callers(1, kBlocks));
  ASSERT_EQ(RunRostload(dir.Path(), {}, env).exitCode, 0);
  EXPECT_EQ(importer_test::CommitsBeforeTheRebuild(log), added);
  halbtest::WriteFile(dir / "CALLERS.LST", Callers(kBlocks / 2 + 1, kBlocks));
  std::remove(log.c_str());
  ASSERT_EQ(RunRostload(dir.Path(), {}, env).exitCode, 0);
  EXPECT_EQ(importer_test::CommitsBeforeTheRebuild(log), mixed);
}

}  // namespace
}  // namespace rostload_test
