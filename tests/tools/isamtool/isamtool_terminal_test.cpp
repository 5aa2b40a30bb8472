// isamtool on a terminal: a long check shows its progress on standard
// error; the same check redirected shows none (isamtool_check_test).
#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/terminal.h"
#include "tests/tools/isamtool/caller_base.h"
#include "tests/tools/isamtool/isamtool_run.h"

namespace isamtool_test {
namespace {

TEST(IsamtoolTerminal, ALongCheckShowsItsProgress) {
  HALB_SKIP_WITHOUT_TMUX();
  StartEngine();
  halbtest::ScratchFolder dir;
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 5001));
  halbtest::Terminal terminal(
      dir.Path(), halbtest::ShellQuoted(HALB_BIN_ISAMTOOL) + " check USRSFIL >check.txt");
  halbtest::Rows rows = terminal.WaitFor("EXIT=");
  EXPECT_EQ(rows[0], "check USRSFIL.DAT records: 5001 of 5001") << rows[0];
  EXPECT_EQ(halbtest::ReadFile(dir / "check.txt"),
            "USRSFIL: sound, 5001 live records of callers, 6 keys\n");
}

}  // namespace
}  // namespace isamtool_test
