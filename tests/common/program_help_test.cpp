// The help and version answers of cfgdump, rostdump, rostload and
// postload: each help word alone gives the help, --version alone the
// suite's version, both with exit code 0 and every file of the folder as it
// was; any other command line still runs the job.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/rostdump/legacy_fixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Program {
  const char* name;
  const char* path;
};
const Program kPrograms[] = {
    {"cfgdump", HALB_BIN_CFGDUMP},
    {"rostdump", HALB_BIN_ROSTDUMP},
    {"rostload", HALB_BIN_ROSTLOAD},
    {"postload", HALB_BIN_POSTLOAD},
};
const char* const kHelpWords[] = {"--help", "-h", "-?", "/?"};

// A folder with every file the four programs read or write, each with an
// old time stamp, so that a run that wrote or replaced one shows.
class HelpFolder {
 public:
  HelpFolder() {
    const std::map<std::string, std::string> files = {
        {"CORVENTA.CNF", "USER=Anna Berg;secret;Y;10;555-1234\r\n"},
        {"CORVUSRS.DAT",
         legacy_fixture::File({{.name = "ANNA BERG", .date = "06-01-1991 14:05:33"}})},
        {"CALLERS.LST", "BEGIN-CALLER-1\r\n   NAME                  [OLD]\r\nEND-CALLER\r\n"},
        {"MESSAGES.LST", "BEGIN-MESSAGE-1\r\nMSGNBR [1]\r\nEND-MESSAGE\r\n"},
    };
    for (const auto& [name, bytes] : files) {
      dir_.Write(name, bytes);
      fs::last_write_time(dir_.File(name), kOldTime);
    }
    before_ = State();
  }
  const std::string& Path() const { return dir_.Path(); }
  bool Untouched() const { return State() == before_; }

 private:
  static inline const fs::file_time_type kOldTime =
      fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  // Every entry with its bytes and time stamp.
  std::map<std::string, std::pair<std::string, fs::file_time_type>> State() const {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> state;
    for (const std::string& name : halbtest::FolderEntries(dir_.Path()))
      state[name] = {dir_.Read(name), fs::last_write_time(dir_.File(name))};
    return state;
  }
  halbtest::ScratchFolder dir_;
  std::map<std::string, std::pair<std::string, fs::file_time_type>> before_;
};

halbtest::RunResult RunIn(const Program& program, const HelpFolder& folder,
                          const std::vector<std::string>& args) {
  return halbtest::RunProgram(
      {.program = program.path, .folder = folder.Path(), .args = args, .timeLimitSeconds = 30});
}

TEST(ProgramHelp, EachHelpWordAloneShowsTheHelpAndTouchesNoFile) {
  for (const Program& program : kPrograms) {
    for (const char* word : kHelpWords) {
      SCOPED_TRACE(std::string(program.name) + " " + word);
      HelpFolder folder;
      const halbtest::RunResult r = RunIn(program, folder, {word});
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_THAT(r.out, StartsWith(std::string("Usage: ") + program.name));
      for (const char* part : {"\nReads:\n", "\nWrites:\n", "\nExit codes:\n  0  ", "\n  1  "})
        EXPECT_THAT(r.out, HasSubstr(part));
      EXPECT_THAT(r.out, HasSubstr(std::string("man ") + program.name + "\n"));
      EXPECT_THAT(r.out, ::testing::Not(HasSubstr("\x1b"))) << "no screen is drawn";
      EXPECT_TRUE(folder.Untouched());
    }
  }
}

TEST(ProgramHelp, VersionAloneShowsTheSuitesVersionAndTouchesNoFile) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    HelpFolder folder;
    const halbtest::RunResult r = RunIn(program, folder, {"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              std::string(program.name) + " (HALBERON data utilities) " HALB_PROJECT_VERSION "\n");
    EXPECT_TRUE(folder.Untouched());
  }
}

// Batch files pass arguments that the programs have always passed over
// (rostload takes any as the wish for standard output): a help word among
// others, or a word that only looks like one, still runs the job.
TEST(ProgramHelp, EveryOtherCommandLineRunsTheJob) {
  const std::vector<std::vector<std::string>> commandLines = {
      {"--help", "x"}, {"-", "--version"}, {"-H"}, {"help"}, {"--HELP"}, {"/h"}, {"-"},
  };
  for (const Program& program : kPrograms) {
    for (const auto& args : commandLines) {
      SCOPED_TRACE(std::string(program.name) + " " + args[0]);
      HelpFolder folder;
      const halbtest::RunResult r = RunIn(program, folder, args);
      EXPECT_FALSE(r.timedOut);
      EXPECT_THAT(r.out, ::testing::Not(HasSubstr("Usage:")));
      EXPECT_FALSE(folder.Untouched()) << "the job did not run";
    }
  }
}

}  // namespace
