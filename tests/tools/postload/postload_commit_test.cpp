// POSTLOAD commits each stored message once, added or replaced: one commit
// of the data file per block. The index, which the import does not write,
// is committed once, at the first block, because it was just opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/commit_log.h"
#include "tests/tools/postload/message_files.h"
#include "tests/tools/postload/postload_child.h"

namespace postload_test {
namespace {

constexpr int kBlocks = 20;

std::string Messages(int first, int count) {
  std::string list;
  for (int i = first; i < first + count; ++i) {
    char date[32];
    std::snprintf(date, sizeof date, "01-%02d-1993", i);
    list += Numbered(i, "SUBJECT " + std::to_string(i), date);
  }
  return list;
}

TEST(PostloadCommits, OnePerStoredMessage) {
  halbtest::ScratchFolder dir;
  const std::string log = dir / "commits.log";
  const std::map<std::string, int> expected = {{"MAILFIL.DAT", kBlocks}, {"MAILFIL.IX", 1}};
  // All added to a new database, then half of them replaced and half added.
  for (const std::string& list : {Messages(1, kBlocks), Messages(kBlocks / 2 + 1, kBlocks)}) {
    halbtest::WriteFile(dir / "MESSAGES.LST", list);
    std::remove(log.c_str());
    ASSERT_EQ(RunPostload(dir.Path(), importer_test::CommitLogEnvironment(log)).exitCode, 0);
    EXPECT_EQ(importer_test::CommitsBeforeTheRebuild(log), expected);
  }
  EXPECT_EQ(ReadMailBase(dir.Path()).live, kBlocks * 3 / 2);
}

}  // namespace
}  // namespace postload_test
