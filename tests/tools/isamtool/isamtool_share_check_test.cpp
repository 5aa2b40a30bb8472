// isamtool share-check on a local folder: two runs at once meet, play the
// check and find every property holding, whatever an earlier check left;
// a run alone or without its folder cannot check.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/isamtool/isamtool_run.h"

namespace isamtool_test {
namespace {

// How many properties one run reports on; the first test expects a line for each of them from both
// runs.
constexpr int kProperties = 7;

// Resumes one character past each match, so overlapping matches count too: "aa" in "aaa" gives 2.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(IsamtoolShareCheck, TwoRunsOnOneLocalFolderFindEveryPropertyHolding) {
  halbtest::ScratchFolder dir;
  // What a check that was killed leaves behind.
  dir.Write("SHARECHK.TMP", std::string(5000, 'x'));
  dir.Write("SHARECHK.NEW", "left");
  dir.Write("SHARECHK.REN", "left");
  // Started as a child that runs on in the background, because each run needs the other present;
  // RunIsamtool below returns only once its run has ended.
  halbtest::ProgramChild first({.program = HALB_BIN_ISAMTOOL,
                                .args = {"share-check", dir.Path(), "--wait", "20"},
                                .mergeErrors = true});
  const halbtest::RunResult second = RunIsamtool("", {"share-check", dir.Path(), "--wait", "20"});
  // Waits for the exit code before the output is read, so the counts below see the whole text of a
  // finished run.
  const int firstCode = first.Wait();
  const std::string& firstOut = first.Output();
  EXPECT_EQ(firstCode, 0) << firstOut;
  EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
  // Two runs with 7 properties each make 14 lines; a property missing from either run lowers the
  // sum.
  EXPECT_EQ(Count(firstOut + second.out, ": holds\n"), 2 * kProperties) << firstOut << second.out;
  // Which process comes first is not fixed by the start order, so each role is looked for once in
  // the joined output.
  EXPECT_EQ(Count(firstOut + second.out, "the first of two runs"), 1);
  EXPECT_EQ(Count(firstOut + second.out, "the second of two runs"), 1);
  EXPECT_EQ(Count(second.out, "can hold a shared database"), 1);
  // Three of these were planted above, so leftovers must go as well as what the runs themselves
  // create.
  for (const char* name : {"SHARECHK.LCK", "SHARECHK.TMP", "SHARECHK.NEW", "SHARECHK.REN"})
    EXPECT_FALSE(halbtest::FileExists(dir / name)) << name;
}

TEST(IsamtoolShareCheck, CannotCheckAloneOrWithoutItsFolder) {
  halbtest::ScratchFolder dir;
  const halbtest::RunResult alone = RunIsamtool("", {"share-check", dir.Path(), "--wait", "1"});
  EXPECT_EQ(alone.exitCode, 2);
  EXPECT_NE(alone.err.find("no other run met within 1 s"), std::string::npos) << alone.err;
  // Searches for the bare word, so that not even one property may be reported as holding without a
  // partner.
  EXPECT_EQ(alone.out.find("holds"), std::string::npos) << alone.out;
  EXPECT_FALSE(halbtest::FileExists(dir / "SHARECHK.LCK"));
  // Exit code 2 is also what a lone run gives, so the message has to tell the two cases apart.
  const halbtest::RunResult missing = RunIsamtool("", {"share-check", dir / "NOWHERE"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("no folder"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace isamtool_test
