// The rename of the DOS layer never replaces a file, with the no-replace
// rename of the file system and without it (the check of the new name that
// a network file system's mount gets, forced here by HALB_NO_NOREPLACE).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ostream>
#include <string>

#include "platform/dos_file.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace platform;

struct RenameCase {
  const char* name;
  const char* target;  // made before the rename when not empty ("" none)
  const char* newName;
  uint16_t code;
};

const RenameCase kCases[] = {
    {"FreeName", "", "B.SAV", kDosOk},
    {"TargetExists", "B.SAV", "B.SAV", kDosAccessDenied},
    {"TargetExistsInOtherCase", "b.sav", "B.SAV", kDosAccessDenied},
    {"FolderMissing", "", "NOWHERE/B.SAV", kDosFileNotFound},
};

void PrintTo(const RenameCase& c, std::ostream* os) {
  *os << c.name;
}

class DosRenameTest : public ::testing::TestWithParam<std::tuple<bool, RenameCase>> {
 protected:
  void SetUp() override {
    if (std::get<0>(GetParam())) setenv("HALB_NO_NOREPLACE", "1", 1);
  }
  void TearDown() override { unsetenv("HALB_NO_NOREPLACE"); }
};

TEST_P(DosRenameTest, NeverReplaces) {
  const RenameCase& c = std::get<1>(GetParam());
  halbtest::ScratchFolder dir;
  dir.Write("A.DAT", "moved");
  if (*c.target) dir.Write(c.target, "kept");
  ASSERT_EQ(DosRename(dir.File("A.DAT"), dir.File(c.newName)), c.code);
  if (c.code == kDosOk) {
    EXPECT_FALSE(halbtest::FileExists(dir.File("A.DAT")));
    EXPECT_EQ(halbtest::ReadFile(dir.File(c.newName)), "moved");
  } else {
    EXPECT_EQ(halbtest::ReadFile(dir.File("A.DAT")), "moved");
    if (*c.target) {
      EXPECT_EQ(halbtest::ReadFile(dir.File(c.target)), "kept");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutNoReplace, DosRenameTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Checked" : "NoReplace") +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
