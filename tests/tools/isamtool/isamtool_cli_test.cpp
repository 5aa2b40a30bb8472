// isamtool's command line, its exit codes and where its texts go, and that
// every subcommand only reads, also on a read-only copy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <set>

#include "common/suite_version.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/isamtool/caller_base.h"
#include "tests/tools/isamtool/isamtool_run.h"

namespace isamtool_test {
namespace {

namespace fs = std::filesystem;

// Runs the isamtool program in a scratch folder and compares exit codes, output and error texts.
// Code 0 means that the command did its work, 1 that check found a mismatch, and 2 that the
// arguments or the files could not be used, with the reason on standard error. Most tests first
// build a database with the engine, which SetUp starts, and then run the tool from the folder that
// its names are relative to. Later ones make that folder read-only, put pipes in place of files or
// use names the engine would alter.
class IsamtoolCli : public ::testing::Test {
 protected:
  void SetUp() override { StartEngine(); }
  halbtest::ScratchFolder dir;
};

// The exit code also decides which stream must have text: standard output for 0, standard error
// otherwise.
struct Usage {
  std::vector<std::string> args;
  int exitCode;
};

TEST_F(IsamtoolCli, HelpVersionAndBadUsage) {
  const Usage cases[] = {
      {{"--help"}, 0},
      {{"check", "--help"}, 0},
      {{"stat", "--help"}, 0},
      {{"export", "--help"}, 0},
      {{"--version"}, 0},
      {{"-V"}, 0},
      {{}, 2},
      {{"repair"}, 2},
      {{"check", "--bogus"}, 2},
      {{"check", "--callers", "--messages"}, 2},
      {{"export"}, 2},
      {{"export", "users"}, 2},
      {{"export", "callers", "--format", "xml"}, 2},
  };
  for (const Usage& u : cases) {
    halbtest::RunResult run = RunIsamtool(dir.Path(), u.args);
    std::string line = u.args.empty() ? "(no arguments)" : u.args[0] + " ...";
    EXPECT_EQ(run.exitCode, u.exitCode) << line << "\n" << run.out << run.err;
    if (u.exitCode == 0) {
      EXPECT_NE(run.out, "") << line;
    } else {
      EXPECT_NE(run.err, "") << line;
    }
  }
  halbtest::RunResult help = RunIsamtool(dir.Path(), {"--help"});
  for (const char* command : {"check", "stat", "export"})
    EXPECT_NE(help.out.find(command), std::string::npos) << help.out;
  for (const char* flag : {"-V", "--version"})
    EXPECT_EQ(RunIsamtool(dir.Path(), {flag}).out, SuiteVersionLine("isamtool") + "\n");
  halbtest::RunResult unknown = RunIsamtool(dir.Path(), {"frobnicate", "USRSFIL"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("unknown subcommand \"frobnicate\""), std::string::npos)
      << unknown.err;
}

TEST_F(IsamtoolCli, WhatCannotBeReadEndsWithExitCodeTwo) {
  // Has to run while the folder is still empty; the base made further down would be found without
  // a NAME.
  halbtest::RunResult none = RunIsamtool(dir.Path(), {"check"});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_EQ(none.err, "isamtool check: no NAME given and neither USRSFIL nor MAILFIL here\n");
  halbtest::RunResult missing = RunIsamtool(dir.Path(), {"stat", "NOSUCH"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "isamtool stat: NOSUCH.DAT: cannot be opened for reading\n");
  // The in-use marker of a data header lies at byte 20, so a file of 10 bytes cannot hold one.
  halbtest::WriteFile(dir / "SHORT.DAT", std::string(10, '\0'));
  halbtest::RunResult shortFile = RunIsamtool(dir.Path(), {"check", "SHORT"});
  EXPECT_EQ(shortFile.exitCode, 2);
  EXPECT_NE(shortFile.err.find("too short for a data file header"), std::string::npos);

  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 3));
  // check and stat read the index file too; export the data file alone.
  fs::rename(dir / "USRSFIL.IX", dir / "USRSFIL.IX.away");
  for (const char* command : {"check", "stat"}) {
    halbtest::RunResult noIndex = RunIsamtool(dir.Path(), {command, "USRSFIL"});
    EXPECT_EQ(noIndex.exitCode, 2) << command;
    EXPECT_EQ(noIndex.out, "") << command;
    // The count of 6 can come only from the data file header, as the index file is out of reach
    // here.
    EXPECT_EQ(noIndex.err, std::string("isamtool ") + command +
                               ": USRSFIL.IX: missing (the data file names 6 keys)\n");
  }
  EXPECT_EQ(RunIsamtool(dir.Path(), {"export", "callers"}).exitCode, 0);
  fs::rename(dir / "USRSFIL.IX.away", dir / "USRSFIL.IX");
  // USRSFIL holds records of 312 bytes and messages have 2170, so the record length gives the
  // wrong kind away.
  halbtest::RunResult wrongKind = RunIsamtool(dir.Path(), {"export", "messages", "USRSFIL"});
  EXPECT_EQ(wrongKind.exitCode, 2);
  EXPECT_NE(wrongKind.err.find("not messages (2170 bytes)"), std::string::npos) << wrongKind.err;
  halbtest::RunResult noOutput =
      RunIsamtool(dir.Path(), {"export", "callers", "--format", "sqlite"});
  EXPECT_EQ(noOutput.exitCode, 2);
  EXPECT_NE(noOutput.err.find("needs --output"), std::string::npos);
  halbtest::WriteFile(dir / "old.db", "keep me");
  halbtest::RunResult existing =
      RunIsamtool(dir.Path(), {"export", "callers", "-f", "sqlite", "-o", "old.db"});
  EXPECT_EQ(existing.exitCode, 2);
  EXPECT_EQ(halbtest::ReadFile(dir / "old.db"), "keep me");
}

TEST_F(IsamtoolCli, WithoutANameChecksBothDatabasesOfTheFolder) {
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 3));
  // Record length 2170 with keys of 10 and 15 bytes, neither allowing duplicates, is what check
  // reports as messages; an empty base is enough for that.
  ASSERT_NO_FATAL_FAILURE(MakeEmptyBase(dir / "MAILFIL", 2170, {{10, 0}, {15, 0}}));
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"check"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out,
            "USRSFIL: sound, 3 live records of callers, 6 keys\n"
            "MAILFIL: sound, 0 live records of messages, 2 keys\n");
  // The option narrows the run to one database although both are there.
  halbtest::RunResult messages = RunIsamtool(dir.Path(), {"check", "--messages"});
  EXPECT_EQ(messages.out, "MAILFIL: sound, 0 live records of messages, 2 keys\n");
}

TEST_F(IsamtoolCli, NamesFollowTheEngineRules) {
  fs::create_directory(dir / "sub");
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir / "sub", 2));
  // Four spellings of one fileblock: lower case, a backslash with mixed case, a file extension,
  // and two paths joined by a semicolon. The files themselves are in upper case.
  for (const char* name :
       {"sub/usrsfil", "sub\\UsrsFil", "sub/USRSFIL.DAT", "sub/USRSFIL;sub/USRSFIL"}) {
    halbtest::RunResult run = RunIsamtool(dir.Path(), {"check", name});
    EXPECT_EQ(run.exitCode, 0) << name << run.out << run.err;
  }
}

TEST_F(IsamtoolCli, OtherLayoutsAreCheckedAsFileblocksAndForcedKindsAsThatKind) {
  ASSERT_NO_FATAL_FAILURE(MakeEmptyBase(dir / "OTHER", 40, {{12, 1}}));
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"check", "OTHER"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "OTHER: sound, 0 live records of records of unknown layout, 1 key\n");
  // Without the option, a length of 40 matches neither 312 nor 2170 and the base is only checked
  // as a fileblock. With it, the length is a fault that check reports, hence code 1 and not 2.
  halbtest::RunResult forced = RunIsamtool(dir.Path(), {"check", "OTHER", "--callers"});
  EXPECT_EQ(forced.exitCode, 1);
  EXPECT_NE(forced.out.find("OTHER.DAT: record length 40 is not the 312 of callers"),
            std::string::npos)
      << forced.out;
}

TEST_F(IsamtoolCli, StatShowsItsTable) {
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 3));
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"stat", "USRSFIL"});
  EXPECT_EQ(run.exitCode, 0);
  // The whole table is compared, so a changed label or column width fails here. Three callers fit
  // into one page of each key, which gives depth 1 and 1 page throughout.
  EXPECT_EQ(run.out,
            "fileblock      USRSFIL (callers)\n"
            "record length  312\n"
            "allocated      3\n"
            "live           3\n"
            "free           0\n"
            "in use         0\n"
            "DIA file       absent\n"
            "station slots  none held\n"
            "fileblock lock free\n"
            "rebuild        none\n"
            "open mark      none: no station has the fileblock open\n"
            "key  length  duplicates  entries  depth  pages  free pages\n"
            "  1      25          no        3      1      1           0\n"
            "  2      20         yes        3      1      1           0\n"
            "  3      18         yes        3      1      1           0\n"
            "  4      10         yes        3      1      1           0\n"
            "  5      10         yes        3      1      1           0\n"
            "  6      10         yes        3      1      1           0\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(IsamtoolCli, FormatWordsTakeAnyLetterCase) {
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 3));
  for (const char* word : {"csv", "json"}) {
    halbtest::RunResult lower = RunIsamtool(dir.Path(), {"export", "callers", "-f", word});
    std::string upper = word;
    // toupper is undefined for negative values other than EOF, which a plain char may hold, so the
    // cast to unsigned char comes first.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    halbtest::RunResult run = RunIsamtool(dir.Path(), {"export", "callers", "-f", upper});
    EXPECT_EQ(run.exitCode, 0) << upper << run.err;
    EXPECT_EQ(run.out, lower.out) << upper;
  }
}

// Takes names only, without descending into subfolders; the set makes two listings comparable
// whatever order the directory gives.
std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
  return names;
}

// Read-only files in a read-only folder: every subcommand still works, and
// nothing in the folder changes or is added.
TEST_F(IsamtoolCli, EverySubcommandReadsAReadOnlyCopy) {
  fs::create_directory(dir / "ro");
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir / "ro", 30));
  ASSERT_NO_FATAL_FAILURE(EraseCaller(dir / "ro", 4, true));
  const std::string dat = halbtest::ReadFile(dir / "ro/USRSFIL.DAT"),
                    ix = halbtest::ReadFile(dir / "ro/USRSFIL.IX");
  for (const char* f : {"USRSFIL.DAT", "USRSFIL.IX"})
    fs::permissions(dir / "ro/" + f, fs::perms::owner_read | fs::perms::group_read);
  // Execute permission lets the files be opened by path, and the absent write permission keeps new
  // files out. These bits do not bind root, for whom the comparisons at the end are what catches a
  // change.
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  const std::set<std::string> before = Entries(dir / "ro");
  const std::vector<std::vector<std::string>> commands = {
      {"check"},
      {"stat"},
      {"stat", "--json"},
      {"export", "callers"},
      {"export", "callers", "--format", "csv"},
      {"export", "callers", "--format", "json"}};
  for (const auto& args : commands) {
    halbtest::RunResult run = RunIsamtool(dir / "ro", args);
    EXPECT_EQ(run.exitCode, 0) << args[0] << run.err;
    EXPECT_EQ(run.err, "") << args[0];
  }
  halbtest::RunResult csv = RunIsamtool(dir / "ro", {"export", "callers", "--format", "csv"});
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 30);  // a header and 29 callers
  halbtest::RunResult lst = RunIsamtool(dir / "ro", {"export", "callers"});
  EXPECT_EQ(lst.out.substr(0, 16), "BEGIN-CALLER-1\r\n");
  // Deleting a folder's entries needs write permission on it, so it is given back before the
  // scratch folder is done with. The checks since the change are EXPECT and not ASSERT, so a
  // failure does not skip this line.
  fs::permissions(dir / "ro", fs::perms::owner_all);
  EXPECT_EQ(Entries(dir / "ro"), before);
  EXPECT_EQ(halbtest::ReadFile(dir / "ro/USRSFIL.DAT"), dat);
  EXPECT_EQ(halbtest::ReadFile(dir / "ro/USRSFIL.IX"), ix);
}

}  // namespace
}  // namespace isamtool_test

namespace isamtool_test {
namespace {

// A pipe or a device in place of a file would hold the read up for ever.
TEST_F(IsamtoolCli, AFileThatIsNotARegularOneCannotBeRead) {
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 3));
  for (const char* file : {"USRSFIL.DAT", "USRSFIL.IX", "USRSFIL.DIA"}) {
    // A new base has no DIA file, so there is nothing to set aside or put back in its turn.
    bool existed = fs::exists(dir / file);
    if (existed) fs::rename(dir / file, dir / "kept");
    ASSERT_EQ(mkfifo((dir / file).c_str(), 0600), 0);
    // export is refused for a pipe in place of the index too, although it succeeds when the index
    // is missing.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"check", "USRSFIL"}, {"stat", "USRSFIL"}, {"export", "callers"}}) {
      // Opening a pipe that has no writer blocks, so the run gets a limit of 5 seconds and a hang
      // ends as a failure.
      halbtest::RunResult run = halbtest::RunProgram({.program = HALB_BIN_ISAMTOOL,
                                                      .folder = dir.Path(),
                                                      .args = args,
                                                      .timeLimitSeconds = 5});
      EXPECT_EQ(run.exitCode, 2) << file << " " << args[0] << run.out << run.err;
      EXPECT_NE(run.err.find(std::string(file) + ": not a regular file"), std::string::npos)
          << run.err;
    }
    fs::remove(dir / file);
    if (existed) fs::rename(dir / "kept", dir / file);
  }
}

// The engine drops blanks from a name and cuts a file name to 64
// characters: such a NAME would be another fileblock's, and is refused.
TEST_F(IsamtoolCli, ANameTheEngineWouldChangeIsRefused) {
  // With the blank dropped, my db/USRSFIL would become mydb/USRSFIL, which exists, so opening it
  // would succeed on the wrong database.
  fs::create_directory(dir / "my db");
  fs::create_directory(dir / "mydb");
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir / "mydb", 2));
  // A data file name of 65 characters from the run's folder, whose first
  // 64 name a copy; made under a short name, as the engine here cuts too.
  const std::string folder = std::string(53, 'f');
  // 53 letters, a slash and the 11 characters of USRSFIL.DAT make 65; cut to 64, the name ends in
  // USRSFIL.DA.
  fs::create_directory(dir / "short");
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir / "short", 2));
  fs::rename(dir / "short", dir / folder);
  // With a file under the cut name, a tool that followed the engine's cut would find one to open
  // instead of failing for lack of it.
  fs::copy_file(dir / folder + "/USRSFIL.DAT", dir / folder + "/USRSFIL.DA");
  for (const std::string& name : {std::string("my db/USRSFIL"), folder + "/USRSFIL"}) {
    for (const char* command : {"check", "stat"}) {
      halbtest::RunResult run = RunIsamtool(dir.Path(), {command, name});
      EXPECT_EQ(run.exitCode, 2) << name << run.out;
      EXPECT_NE(run.err.find("the engine would open another fileblock"), std::string::npos)
          << run.err;
    }
  }
}

}  // namespace
}  // namespace isamtool_test
