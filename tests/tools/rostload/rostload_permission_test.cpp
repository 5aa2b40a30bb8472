// A database the user may not write: the open fails as it always did, and
// one more line names the file and the DOS error that the engine met.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "isam/isam.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/cfgdump/program_copy.h"
#include "tests/tools/rostload/caller_files.h"

namespace rostload_test {
namespace {

namespace fs = std::filesystem;

TEST(RostloadPermission, ADataFileWithoutWritePermissionIsNamedWithItsDosError) {
  // Declared outside the branch so that the copy object outlives both runs that use its path.
  std::unique_ptr<halbtest::ProgramCopy> copy;
  std::string program = HALB_BIN_ROSTLOAD;
  // Root passes over the write bits of a file, so under root the refusal can only be met as
  // another user, who must be able to reach and run the program.
  if (geteuid() == 0) {
    copy = std::make_unique<halbtest::ProgramCopy>(HALB_BIN_ROSTLOAD);
    if (copy->Path().empty() || !halbtest::NobodyMayRun(copy->Path()))
      GTEST_SKIP() << "the user nobody cannot run a copy of rostload "
                      "(set TMPDIR to a folder every user may enter)";
    program = copy->Path();
  }
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / "CALLERS.LST", Block({{"NAME", "ANNA BELL"}}));
  // This first run creates the database while writing is still allowed, so the second run meets an
  // existing file.
  ASSERT_EQ(halbtest::RunProgram({.program = program, .folder = dir.Path()}).exitCode, 0);
  const std::string data = halbtest::ReadFile(dir / "USRSFIL.DAT");
  // Everyone keeps read permission: only opening for writing can be refused.
  fs::permissions(dir / "USRSFIL.DAT",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The folder itself is open to every user, which leaves the data file's missing write bit as the
  // obstacle.
  fs::permissions(dir.Path(), fs::perms::all);
  halbtest::RunResult run =
      halbtest::RunProgram({.program = program, .folder = dir.Path(), .unprivileged = true});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("\nBTOpenFileBlock failed.\nIsamErrorNum = " + std::to_string(IsamErrDos) +
                         "\n"
                         "USRSFIL.DAT: access denied (DOS error 5)\n\n"),
            std::string::npos)
      << run.out;
  // A refused open must leave the stored callers byte for byte as they were.
  EXPECT_EQ(halbtest::ReadFile(dir / "USRSFIL.DAT"), data);
}

}  // namespace
}  // namespace rostload_test
