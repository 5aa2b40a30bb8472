// stat's figures, gathered from the headers and one descent per key, are
// those of check's walk of every page, on sound databases of several shapes.
#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"
#include "tests/tools/isamtool/caller_base.h"
#include "tools/isamtool/fileblock_pass.h"
#include "tools/isamtool/stat_figures.h"

namespace isamtool_test {
namespace {

// One database to build: how many callers are stored, and how many of them are erased again before
// the figures are compared.
struct Shape {
  const char* name;
  int callers, erased;
};

class StatFigures : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override { StartEngine(); }
  halbtest::ScratchFolder dir;
};

TEST_P(StatFigures, AreThoseOfTheCheck) {
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), GetParam().callers));
  // Every third record goes, from record 2 on, so the gaps are spread over the database. The last
  // one erased, 2 + 3 * (erased - 1), must not pass callers: 300 erased of 1000 ends at record
  // 899.
  for (int i = 0; i < GetParam().erased; ++i)
    ASSERT_NO_FATAL_FAILURE(EraseCaller(dir.Path(), 2 + 3 * i, true));
  // OpenFileblock is given the bare name, so the scratch folder has to be the current one before
  // it is called.
  halbtest::CurrentFolder here(dir.Path());
  isamtool::ReadLock noNetwork;
  std::string error;
  // Each pass opens the files for itself and has its own report, so no figure in stat can be one
  // that the walk left in check.
  isamtool::FileblockPass check, stat;
  ASSERT_TRUE(isamtool::OpenFileblock("USRSFIL", noNetwork, check.files, error)) << error;
  ASSERT_TRUE(isamtool::OpenFileblock("USRSFIL", noNetwork, stat.files, error)) << error;
  isamtool::Report checked, gathered;
  isamtool::WalkFileblock(check, isamtool::RecordKind::kUnknown, true, checked);
  isamtool::GatherStatFigures(stat, gathered);
  EXPECT_EQ(checked.Problems(), 0);
  EXPECT_EQ(gathered.Problems(), 0);
  EXPECT_EQ(stat.kind, check.kind);
  EXPECT_EQ(stat.dia.kind, check.dia.kind);
  // The loop indexes both lists up to check's size, so a different number of keys must end the
  // test here.
  ASSERT_EQ(stat.keys.size(), check.keys.size());
  for (size_t k = 0; k < check.keys.size(); ++k) {
    SCOPED_TRACE("key " + std::to_string(k + 1));
    EXPECT_TRUE(stat.keys[k].walked);
    EXPECT_EQ(stat.keys[k].depth, check.keys[k].depth);
    EXPECT_EQ(stat.keys[k].treePages, check.keys[k].treePages);
    EXPECT_EQ(stat.keys[k].freeWalked, check.keys[k].freeWalked);
    EXPECT_EQ(stat.keys[k].entriesWalked, check.keys[k].entriesWalked);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, StatFigures,
                         ::testing::Values(Shape{"Empty", 0, 0}, Shape{"OneRecord", 1, 0},
                                           Shape{"TwoLevelsErased", 200, 5},
                                           Shape{"ShrunkTree", 1000, 300},
                                           Shape{"ThreeLevels", 6000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace isamtool_test
