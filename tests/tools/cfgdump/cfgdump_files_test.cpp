// CFGDUMP run as a program in fresh folders: CALLERS.LST byte for byte, the
// exit codes, the redirected text stream and the two failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/cfgdump/cfgdump_expected.h"
#include "tests/tools/cfgdump/program_copy.h"

namespace {

using halbtest::Entry;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

const char* const kCfgdump = HALB_BIN_CFGDUMP;

// A configuration of 12 lines: three entries among other settings and
// lines that only look like entries.
const char* const kConfig =
    "; CORVENTA configuration\r\n"
    "BBSNAME=The Lighthouse\r\n"
    "USER=Anna Berg;secret;y;10;555-1234\r\n"
    "TIMELIMIT=45\r\n"
    "USERNAME=Nobody\r\n"
    ";USER=Commented Out;x;Y;99\r\n"
    "  user = john smith ; PW ; N ; abc ; 1 (800) 555 0199 \r\n"
    "\r\n"
    "USER=Cher\r\n"
    "NODES=2\r\n"
    "TIMELIMIT=oops\r\n"
    "END\r\n";
// The blank line and the comments count too, as the program's counter runs over lines, not
// settings.
const int kConfigLines = 12;
// Names and passwords come out in upper case and without the blanks around them, while blanks
// inside the phone number stay. The security "abc" gives 0, and Cher, with no further fields, gets
// empty ones, no ANSI and 0.
const std::vector<Entry> kConfigEntries = {
    {"ANNA BERG", "SECRET", true, 10, "555-1234"},
    {"JOHN SMITH", "PW", false, 0, "1 (800) 555 0199"},
    {"CHER", "", false, 0, ""},
};

// A test writes its files into dir_, calls Run, and compares the exit code, the captured stream
// and the files left behind. The folder is new for each test, so nothing carries over from one to
// the next.
class CfgdumpTest : public ::testing::Test {
 protected:
  // A run as nobody when `unprivileged`, so that file modes bind.
  halbtest::RunResult Run(const std::vector<std::string>& args = {}, bool unprivileged = false) {
    halbtest::RunResult r = halbtest::RunProgram({.program = program_,
                                                  .folder = dir_.Path(),
                                                  .args = args,
                                                  .unprivileged = unprivileged,
                                                  .timeLimitSeconds = 30});
    // These two checks apply to all runs of the fixture, so the tests look at the exit code and
    // standard output alone.
    EXPECT_FALSE(r.timedOut) << "cfgdump did not end";
    EXPECT_EQ(r.err, "") << "nothing goes to standard error";
    return r;
  }
  // Makes the following runs use a copy of the program that the user
  // nobody may run; false, with the reason in `why`, when there is none.
  bool CopyForNobody(std::string& why) {
    // PrepareChild changes the user only for root, so for other users the original program will do
    // and file modes bind already.
    if (geteuid() != 0) return true;  // the runs stay this user's
    copy_ = std::make_unique<halbtest::ProgramCopy>(kCfgdump);
    // The reason is set before the check it belongs to, so a false return leaves the right one;
    // after true, `why` means nothing.
    why = "cannot copy cfgdump to a scratch folder";
    if (copy_->Path().empty()) return false;
    why = "the user nobody cannot reach " + copy_->Path() +
          " (set TMPDIR to a folder every user may enter)";
    if (!halbtest::NobodyMayRun(copy_->Path())) return false;
    // Switched only after the check, so a failed copy leaves the runs on the original program.
    program_ = copy_->Path();
    return true;
  }
  halbtest::ScratchFolder dir_;
  std::string program_ = kCfgdump;
  std::unique_ptr<halbtest::ProgramCopy> copy_;
};

TEST_F(CfgdumpTest, WritesOneBlockPerUserEntry) {
  dir_.Write("CORVENTA.CNF", kConfig);
  const halbtest::RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  // The limit is 45 although TIMELIMIT=oops comes later: a value that is no number does not
  // replace the earlier one.
  EXPECT_EQ(dir_.Read("CALLERS.LST"), halbtest::ListFor(kConfigEntries, 45));
  EXPECT_EQ(r.out, halbtest::StreamFor(kConfigLines, kConfigEntries));
  EXPECT_EQ(dir_.Read("CORVENTA.CNF"), kConfig);
  // The exact folder listing also shows that no temporary or backup file stays behind.
  EXPECT_EQ(halbtest::FolderEntries(dir_.Path()), (Names{"CALLERS.LST", "CORVENTA.CNF"}));
}

TEST_F(CfgdumpTest, WithoutTimeLimitEveryCallerGetsSixtyMinutes) {
  // The last line has no line end and still counts as the third. "yes" is not taken for Y, $10 is
  // read as hexadecimal 16, -5 is kept, and 40000 gives 0.
  dir_.Write("CORVENTA.CNF", "USER=A;b;Y;-5;1\r\nUSER=B;c;yes;$10\r\nUSER=C;d;n;40000;3");
  const halbtest::RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<Entry> entries = {
      {"A", "B", true, -5, "1"}, {"B", "C", false, 16, ""}, {"C", "D", false, 0, "3"}};
  EXPECT_EQ(dir_.Read("CALLERS.LST"), halbtest::ListFor(entries, 60));
  EXPECT_EQ(r.out, halbtest::StreamFor(3, entries));
}

TEST_F(CfgdumpTest, NoUserEntriesGiveAnEmptyList) {
  dir_.Write("CORVENTA.CNF", "TIMELIMIT=30\r\nUSERS=4\r\n");
  dir_.Write("CALLERS.LST", "old contents\r\n");
  const halbtest::RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  // Read gives "" for a missing file as well, so this check tells an empty list from a deleted
  // one.
  EXPECT_TRUE(fs::is_regular_file(dir_.File("CALLERS.LST")));
  EXPECT_EQ(dir_.Read("CALLERS.LST"), "");
  EXPECT_EQ(r.out, halbtest::StreamFor(2, {}));
}

TEST_F(CfgdumpTest, AnExistingListIsReplaced) {
  dir_.Write("CORVENTA.CNF", kConfig);
  // The old bytes are all '#', so any that survived would show in the exact comparison.
  dir_.Write("CALLERS.LST", std::string(20000, '#'));
  EXPECT_EQ(Run().exitCode, 0);
  EXPECT_EQ(dir_.Read("CALLERS.LST"), halbtest::ListFor(kConfigEntries, 45));
}

// The list carries every caller's password: under the usual umask it is
// made for its owner alone, and a list that replaces one keeps that mode.
TEST_F(CfgdumpTest, TheListIsReadableByItsOwnerAlone) {
  dir_.Write("CORVENTA.CNF", kConfig);
  // The child inherits this mask. A file created with the common mode 0666 would end as 0644 under
  // it, so 0600 below must come from the program itself.
  const mode_t before = umask(022);
  const int made = Run().exitCode;
  struct stat st {};
  stat(dir_.File("CALLERS.LST").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // 0640 differs from the 0600 of a new list, so finding it after the second run shows that the
  // mode was kept and not set afresh.
  chmod(dir_.File("CALLERS.LST").c_str(), 0640);
  const int replaced = Run().exitCode;
  // Restored before the exit codes are checked, since the mask belongs to the whole test process.
  umask(before);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(replaced, 0);
  stat(dir_.File("CALLERS.LST").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir_.Read("CALLERS.LST"), halbtest::ListFor(kConfigEntries, 45));
}

TEST_F(CfgdumpTest, AtMostFiveHundredBlocks) {
  std::string config;
  std::vector<Entry> entries;
  for (int i = 1; i <= 502; ++i) {
    config += "USER=Caller " + std::to_string(i) + ";pw;Y;" + std::to_string(i) + "\r\n";
    if (i <= 500) entries.push_back({"CALLER " + std::to_string(i), "PW", true, i, ""});
  }
  // The limit stands after the last entry and must still reach all 500 blocks, so reading has to
  // go on past the 500th caller. The counter runs to 502 + 1 = 503.
  config += "TIMELIMIT=20\r\n";
  dir_.Write("CORVENTA.CNF", config);
  const halbtest::RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(dir_.Read("CALLERS.LST"), halbtest::ListFor(entries, 20));
  EXPECT_EQ(r.out, halbtest::StreamFor(503, entries));
}

TEST_F(CfgdumpTest, ArgumentsArePassedOver) {
  dir_.Write("CORVENTA.CNF", kConfig);
  // None of these may change the run: no help text appears, and CORVENTA.CNF is read although
  // another name is given.
  const halbtest::RunResult r = Run({"/?", "OTHER.CNF", "-h"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(dir_.Read("CALLERS.LST"), halbtest::ListFor(kConfigEntries, 45));
  EXPECT_EQ(r.out, halbtest::StreamFor(kConfigLines, kConfigEntries));
}

TEST_F(CfgdumpTest, ConfigNameMatchesWithoutCase) {
  dir_.Write("corventa.cnf", kConfig);
  EXPECT_EQ(Run().exitCode, 0);
  EXPECT_EQ(dir_.Read("CALLERS.LST"), halbtest::ListFor(kConfigEntries, 45));
}

TEST_F(CfgdumpTest, BadBytesAreReadByTheRules) {
  // Binary bytes in a password (never echoed), a line of 100,000
  // characters, and a Ctrl-Z in the middle of a line ending the file.
  dir_.Write("CORVENTA.CNF", halbtest::Bytes("USER=Bin;p\0\x01\xff\x80;y;1\r\nUSER=") +
                                 std::string(100000, 'x') +
                                 "\r\nUSER=Last;pw\x1a;never\r\nUSER=Never\r\n");
  const halbtest::RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  // Upper-casing changes the letter p and leaves the other bytes alone, the zero byte included;
  // the long name is cut to 25 characters. For the last entry the Ctrl-Z cuts off the ANSI field,
  // so it counts as N.
  const std::vector<Entry> entries = {{"BIN", halbtest::Bytes("P\0\x01\xff\x80"), true, 1, ""},
                                      {std::string(25, 'X'), "", false, 0, ""},
                                      {"LAST", "PW", false, 0, ""}};
  EXPECT_EQ(dir_.Read("CALLERS.LST"), halbtest::ListFor(entries, 60));
  // Three lines, not four: the line cut by Ctrl-Z is counted, the one after it is never read.
  EXPECT_EQ(r.out, halbtest::StreamFor(3, entries));
}

TEST_F(CfgdumpTest, AConfigWithoutAnyLineEnd) {
  // The end of the file closes the line, so the entry must not be lost.
  dir_.Write("CORVENTA.CNF", "USER=Only;One");
  const halbtest::RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(dir_.Read("CALLERS.LST"), halbtest::ListFor({{"ONLY", "ONE", false, 0, ""}}, 60));
}

TEST_F(CfgdumpTest, MissingConfigEndsWithCodeOne) {
  const halbtest::RunResult r = Run();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, halbtest::MissingConfigStream());
  EXPECT_TRUE(halbtest::FolderEntries(dir_.Path()).empty()) << "no CALLERS.LST is created";
}

TEST_F(CfgdumpTest, MissingConfigLeavesAnExistingListAlone) {
  dir_.Write("CALLERS.LST", "BEGIN-CALLER-1\r\nEND-CALLER\r\n\r\n");
  const halbtest::RunResult r = Run();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, halbtest::MissingConfigStream());
  // The configuration has to be opened before the list is created, or the old list would be
  // emptied here.
  EXPECT_EQ(dir_.Read("CALLERS.LST"), "BEGIN-CALLER-1\r\nEND-CALLER\r\n\r\n");
}

// A folder cannot be opened as a file under DOS: the configuration counts as
// missing.
TEST_F(CfgdumpTest, ConfigThatIsAFolderCountsAsMissing) {
  fs::create_directory(dir_.File("CORVENTA.CNF"));
  const halbtest::RunResult r = Run();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, halbtest::MissingConfigStream());
  EXPECT_EQ(halbtest::FolderEntries(dir_.Path()), (Names{"CORVENTA.CNF"}));
}

TEST_F(CfgdumpTest, ListThatIsAFolderCannotBeCreated) {
  dir_.Write("CORVENTA.CNF", kConfig);
  fs::create_directory(dir_.File("CALLERS.LST"));
  // A file inside shows whether the program removed or emptied the folder to make room for its
  // list.
  dir_.Write("CALLERS.LST/KEEP.TXT", "keep");
  const halbtest::RunResult r = Run();
  EXPECT_EQ(r.exitCode, 1);
  // The full counter, 1 to 12, comes before the error: the configuration is read to its end before
  // the list is created, and no entry is echoed.
  EXPECT_EQ(r.out, halbtest::CreateErrorStream(kConfigLines));
  EXPECT_TRUE(fs::is_directory(dir_.File("CALLERS.LST")));
  EXPECT_EQ(halbtest::FolderEntries(dir_.File("CALLERS.LST")), (Names{"KEEP.TXT"}));
  EXPECT_EQ(dir_.Read("CALLERS.LST/KEEP.TXT"), "keep");
  EXPECT_EQ(dir_.Read("CORVENTA.CNF"), kConfig);
  EXPECT_EQ(halbtest::FolderEntries(dir_.Path()), (Names{"CALLERS.LST", "CORVENTA.CNF"}));
}

// Run unprivileged so that the file's mode binds even when the tests run as
// the superuser.
TEST_F(CfgdumpTest, ReadOnlyListCannotBeCreated) {
  std::string why;
  if (!CopyForNobody(why)) GTEST_SKIP() << why;
  dir_.Write("CORVENTA.CNF", kConfig);
  dir_.Write("CALLERS.LST", "read-only list\r\n");
  fs::permissions(dir_.File("CALLERS.LST"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The scratch folder admits its owner alone. Without these rights nobody could not enter it, and
  // the run would fail on the configuration instead of on the list.
  fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  const halbtest::RunResult r = Run({}, /*unprivileged=*/true);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, halbtest::CreateErrorStream(kConfigLines));
  EXPECT_EQ(dir_.Read("CALLERS.LST"), "read-only list\r\n");
  // The mode must stay as well, so the program may not make the list writable or put a new file in
  // its place.
  EXPECT_EQ(fs::status(dir_.File("CALLERS.LST")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(dir_.Read("CORVENTA.CNF"), kConfig);
  EXPECT_EQ(halbtest::FolderEntries(dir_.Path()), (Names{"CALLERS.LST", "CORVENTA.CNF"}));
}

TEST_F(CfgdumpTest, UnreadableConfigCountsAsMissing) {
  std::string why;
  if (!CopyForNobody(why)) GTEST_SKIP() << why;
  dir_.Write("CORVENTA.CNF", kConfig);
  fs::permissions(dir_.File("CORVENTA.CNF"), fs::perms::none);
  // Others may write here, so nobody could create CALLERS.LST. That it is absent below comes from
  // the program stopping first, not from the folder's rights.
  fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::others_read |
                                   fs::perms::others_write | fs::perms::others_exec);
  const halbtest::RunResult r = Run({}, /*unprivileged=*/true);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, halbtest::MissingConfigStream());
  EXPECT_EQ(halbtest::FolderEntries(dir_.Path()), (Names{"CORVENTA.CNF"}));
}

// Every write to the list fails (a full disk): nothing is reported and the
// run still ends with code 0.
TEST_F(CfgdumpTest, WriteErrorsAreNotReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  dir_.Write("CORVENTA.CNF", kConfig);
  // /dev/full can be opened for writing, but writes to it fail for lack of space. Through the link
  // the program gets past creating the list and fails only while writing it.
  fs::create_symlink("/dev/full", dir_.File("CALLERS.LST"));
  const halbtest::RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  // The echo is the same as after a good run. The list itself is not compared, because the link
  // leads to a device that keeps nothing.
  EXPECT_EQ(r.out, halbtest::StreamFor(kConfigLines, kConfigEntries));
}

}  // namespace
