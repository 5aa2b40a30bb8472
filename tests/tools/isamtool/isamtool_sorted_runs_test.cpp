// isamtool check on a database whose index entries fill several sorted
// runs (ISAMTOOL_SORT_RUN_BYTES makes them small): the faults it finds,
// and the order it reports them in, are those of a check whose entries fit
// one run, and its scratch file is gone afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/isamtool/caller_base.h"
#include "tests/tools/isamtool/isamtool_run.h"

namespace isamtool_test {
namespace {

namespace fs = std::filesystem;

constexpr int kCallers = 400;
// Key 1's entries of 400 callers take about 16 KB: runs of 4 KB.
const char kSmallRuns[] = "ISAMTOOL_SORT_RUN_BYTES=4096";

// Records 30 and 330 swapped in the data file: each is indexed under the
// other's keys, in runs far apart.
void SwapRecords(const std::string& folder, int32_t a, int32_t b) {
  std::string dat = halbtest::ReadFile(folder + "/USRSFIL.DAT");
  std::string first = dat.substr(a * kCallerRecordSize, kCallerRecordSize);
  dat.replace(a * kCallerRecordSize, kCallerRecordSize,
              dat.substr(b * kCallerRecordSize, kCallerRecordSize));
  dat.replace(b * kCallerRecordSize, kCallerRecordSize, first);
  halbtest::WriteFile(folder + "/USRSFIL.DAT", dat);
}

class IsamtoolSortedRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    StartEngine();
    ASSERT_NO_FATAL_FAILURE(MakeCallerBase(base.Path(), kCallers));
    fs::create_directory(scratch / "tmp");
  }
  halbtest::RunResult Check(const std::vector<std::string>& env) {
    return RunIsamtool(base.Path(), {"check", "USRSFIL"}, env);
  }
  halbtest::ScratchFolder base, scratch;
};

TEST_F(IsamtoolSortedRuns, FindTheFaultsOfOneRunInTheSameOrder) {
  EraseCallerKey(base.Path(), 5, 2);     // a live record missing from key 2
  EraseCallerKey(base.Path(), 390, 1);   // and from key 1, in the last run
  EraseCaller(base.Path(), 200, false);  // entries of every key without a record
  SwapRecords(base.Path(), 30, 330);     // entries under another record's keys
  halbtest::RunResult one = Check({});
  halbtest::RunResult many = Check({kSmallRuns, "TMPDIR=" + scratch / "tmp"});
  EXPECT_EQ(one.exitCode, 1);
  EXPECT_EQ(many.exitCode, 1);
  EXPECT_EQ(many.out, one.out);
  EXPECT_EQ(many.err, one.err);
  for (const char* fault : {"USRSFIL.IX key 2: lacks the key", "of record 5\n", "of record 390\n",
                            "for record 200, which is not a live record",
                            "for record 30, whose key is", "for record 330, whose key is"})
    EXPECT_NE(many.out.find(fault), std::string::npos) << fault << " in\n" << many.out;
  EXPECT_TRUE(fs::is_empty(scratch / "tmp"));
}

TEST_F(IsamtoolSortedRuns, StayInMemoryWhereNoScratchFileCanBeMade) {
  EraseCallerKey(base.Path(), 250, 3);
  halbtest::RunResult one = Check({});
  halbtest::RunResult many = Check({kSmallRuns, "TMPDIR=" + scratch / "missing"});
  EXPECT_EQ(many.exitCode, 1);
  const std::string note = "note: the check's sorted runs stay in memory: no scratch file";
  ASSERT_NE(many.out.find(note), std::string::npos) << many.out;
  EXPECT_NE(many.out.find("USRSFIL.IX key 3: lacks the key"), std::string::npos) << many.out;
  // Apart from the note, the same report.
  std::string without = many.out;
  size_t from = without.find(note);
  without.erase(from, without.find('\n', from) + 1 - from);
  EXPECT_EQ(without, one.out);
}

TEST_F(IsamtoolSortedRuns, OfASoundDatabaseFindNothing) {
  halbtest::RunResult many = Check({kSmallRuns, "TMPDIR=" + scratch / "tmp"});
  EXPECT_EQ(many.exitCode, 0) << many.out;
  EXPECT_EQ(many.out, "USRSFIL: sound, 400 live records of callers, 6 keys\n");
  EXPECT_TRUE(fs::is_empty(scratch / "tmp"));
}

}  // namespace
}  // namespace isamtool_test
