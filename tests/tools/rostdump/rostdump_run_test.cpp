// ROSTDUMP run as a program in fresh folders: CALLERS.LST byte for byte,
// the legacy file after the run, the messages and the exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/rostdump/expected_list.h"
#include "tests/tools/rostdump/legacy_fixture.h"

namespace {

using legacy_fixture::Caller;
using legacy_fixture::ExpectedBlock;
using legacy_fixture::ExpectedCaller;
using ::testing::HasSubstr;
using ::testing::Not;

// Pete Pan stands twice, the second time in lower case with blanks around the semicolons, so a
// block with phone 222, password LAST and security 6 shows that the later entry was taken and its
// blanks trimmed. The number of lines matters too: the banner test expects the counter text
// "123456", one digit for each of these six lines.
const char kConfig[] =
    "; CORVENTA settings\r\n"
    "TIMELIMIT=45\r\n"
    "USER=John Smith;secret;Y;10;555-0100\r\n"
    "USER=Mary Jones;pw2;N;20;555-0200\r\n"
    "USER=Pete Pan;first;N;5;111\r\n"
    "user = pete pan ; last ; n ; 6 ; 222\r\n";

// Each test gets its own object and so its own scratch folder. A test writes just the input files
// its case needs, calls Run, then reads back what the program left there. Run checks nothing
// itself; the exit code is for the caller to test.
class RostdumpRun : public ::testing::Test {
 protected:
  void Config(const std::string& text) { halbtest::WriteFile(dir_ / "CORVENTA.CNF", text); }
  void Callers(const std::string& bytes) { halbtest::WriteFile(dir_ / "CORVUSRS.DAT", bytes); }
  std::string Read(const char* name) { return halbtest::ReadFile(dir_ / name); }
  bool Exists(const char* name) { return std::filesystem::exists(dir_ / name); }
  // A run with `environment` ("NAME=value" or "") added to the test's own.
  halbtest::RunResult Run(const std::string& environment = "") {
    std::vector<std::string> env;
    // An empty string stands for no addition and must not reach the list as an entry without a
    // name.
    if (!environment.empty()) env.push_back(environment);
    return halbtest::RunProgram(
        {.program = HALB_BIN_ROSTDUMP, .folder = dir_.Path(), .env = env, .mergeErrors = true});
  }

  halbtest::ScratchFolder dir_;
};

// The position in this list is the record number that the tests expect: entries 1, 3 and 6 give
// blocks, the other six give none. Inserting an entry before the last match changes the numbers in
// the expected blocks.
const std::vector<Caller> kMixedCallers = {
    {.name = "JOHN SMITH", .date = "06-01-1991 14:05:33"},               // 1 matched
    {.name = "MARY JONES", .date = "06-01-1991 14:05:33", .status = 1},  // 2 deleted
    {.name = "MARY  JONES", .date = "12-31-1989 23:59:58"},              // 3 two blanks
    {.name = "John Smith", .date = "06-01-1991 14:05:33"},               // 4 mixed case
    {.name = "PETE PAN", .date = ""},                                    // 5 no date
    {.name = "PETE PAN", .date = "07-04-1992 08:09:10"},                 // 6 last entry wins
    {.name = "JOHN SMITH", .date = "06-01-91 14:05:33"},                 // 7 two-digit year
    {.name = "ANNA NOBODY", .date = "06-01-1991 14:05:33"},              // 8 no entry
    {.name = "JOHN SMITH", .date = "06-01-0000 00:00:00"},               // 9 year 0
};

// The first block, written out in full.
const char kJohnSmithBlock[] =
    "BEGIN-CALLER-1\r\n"
    "   NAME                  [JOHN SMITH               ]\r\n"
    "   BUSINESS              [                              ]\r\n"
    "   ADDRESS               [                         ]\r\n"
    "   CITY                  [                         ]\r\n"
    "   STATE                 [                  ]\r\n"
    "   ZIP                   [          ]\r\n"
    "   COUNTRY               [                  ]\r\n"
    "   SHOWADDRESS           [N]\r\n"
    "   HOMEPHONE             [                         ]\r\n"
    "   SHOWHOMEPHONE         [N]\r\n"
    "   WORKPHONE             [                         ]\r\n"
    "   SHOWWORKPHONE         [N]\r\n"
    "   DATAPHONE             [555-0100                 ]\r\n"
    "   SHOWDATAPHONE         [N]\r\n"
    "   PASSWORD              [SECRET      ]\r\n"
    "   SECURITY              [10   ]\r\n"
    "   ALLOWEDMINS           [45   ]\r\n"
    "   USEDMINS              [0    ]\r\n"
    "   UPLOADS               [0    ]\r\n"
    "   DOWNLOADS             [0    ]\r\n"
    "   LOGONS                [0    ]\r\n"
    "   BADLOGONS             [0    ]\r\n"
    "   LASTMSGREAD           [0         ]\r\n"
    "   USERFLAG              [0         ]\r\n"
    "   ANSI                  [N]\r\n"
    "   EXPERT                [N]\r\n"
    "   PROTOCOL              [0    ]\r\n"
    "   DATEYEAR              [1991      ]\r\n"
    "   DATEMONTH             [06        ]\r\n"
    "   DATEDAY               [01        ]\r\n"
    "   DATEHOUR              [14        ]\r\n"
    "   DATEMIN               [05        ]\r\n"
    "   DATESEC               [33        ]\r\n"
    "   KEY                   [0         ]\r\n"
    "END-CALLER\r\n"
    "\r\n";

TEST_F(RostdumpRun, WritesMatchedCallersUnderTheirRecordNumbers) {
  Config(kConfig);
  // Kept so that the data file can be compared with its earlier bytes after the run.
  const std::string original = legacy_fixture::File(kMixedCallers);
  Callers(original);
  const auto run = Run();
  EXPECT_EQ(run.exitCode, 0) << run.out;
  // The values of ExpectedBlock run: record number, name, data phone, password, security, minutes,
  // then year, month, day, hour, minute and second. Record 3 is matched by the entry "Mary Jones"
  // although it has two blanks, and its block keeps both. Its date 12-31-1989 comes out as 1989,
  // 12, 31.
  const std::string expected = kJohnSmithBlock +
                               ExpectedBlock({3, "MARY  JONES", "555-0200", "PW2", "20", "45",
                                              "1989", "12", "31", "23", "59", "58"}) +
                               ExpectedBlock({6, "PETE PAN", "222", "LAST", "6", "45", "1992", "07",
                                              "04", "08", "09", "10"});
  EXPECT_EQ(Read("CALLERS.LST"), expected);
  // The header record is written back: its first 14 bytes, then zeros.
  const std::string after = Read("CORVUSRS.DAT");
  // An assertion that ends the test here, because the substr calls below throw when their start
  // lies beyond the end of a shorter file.
  ASSERT_EQ(after.size(), original.size());
  EXPECT_EQ(after.substr(0, 14), original.substr(0, 14));
  // 14 + 53 = 67, so the zeros reach exactly to the end of the header record. The record length at
  // bytes 12 and 13 lies before them and survives.
  EXPECT_EQ(after.substr(14, 53), std::string(53, '\0'));
  EXPECT_EQ(after.substr(67), original.substr(67));
}

TEST_F(RostdumpRun, ShowsBannerCountAndEchoWithoutPasswords) {
  Config(kConfig);
  Callers(legacy_fixture::File(kMixedCallers));
  const auto run = Run();
  EXPECT_EQ(run.exitCode, 0);
  // The stream ends its lines with a bare "\n", unlike the list with its "\r\n". The count of 9
  // covers every data record, also the deleted and unmatched ones. The echo shows fewer fields
  // than the list, with the password as twelve asterisks, the full width of its field. Ending the
  // match at BEGIN-CALLER-3 proves that nothing is shown for record 2.
  EXPECT_THAT(run.out, ::testing::StartsWith(
                           "ROSTDUMP.EXE by Quendel\n\n"
                           "This program converts the CORVUSRS.DAT caller database used up to\n"
                           "and including CORVENTA Release 06/01/91h to the  CALLERS.LST text\n"
                           "file compatible  with the  USRSFIL.DAT  caller  database  used in\n"
                           "HALBERON releases.\n\n"
                           "Opening CORVENTA.CNF -- \n\n"
                           "123456\n\nConverting 9 Records\n\n"
                           "BEGIN-CALLER-1\n"
                           "   NAME                  [JOHN SMITH               ]\n"
                           "   PASSWORD              [************]\n"
                           "   SECURITY              [10   ]\n"
                           "   DATEYEAR              [1991      ]\n"
                           "   DATEMONTH             [06        ]\n"
                           "   DATEDAY               [01        ]\n"
                           "   DATEHOUR              [14        ]\n"
                           "   DATEMIN               [05        ]\n"
                           "   DATESEC               [33        ]\n"
                           "END-CALLER\n"
                           "BEGIN-CALLER-3\n"));
  EXPECT_THAT(run.out, HasSubstr("BEGIN-CALLER-6\n"));
  EXPECT_THAT(run.out, Not(HasSubstr("BEGIN-CALLER-2")));
  // The configuration has "secret" in lower case, but the list carries it in upper case, so that
  // is the spelling to look for.
  EXPECT_THAT(run.out, Not(HasSubstr("SECRET")));
  // This works because the echo leaves out the LASTMSGREAD line of the list; echoing that field
  // would make the check fail without any password being shown.
  EXPECT_THAT(run.out, Not(HasSubstr("LAST")));
}

// Returns the permission bits alone. A file that cannot be examined gives 0, which matches neither
// mode the test expects.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The list carries the matched callers' passwords: under the usual umask
// it is made for its owner alone, and a list it replaces keeps its mode.
TEST_F(RostdumpRun, TheListIsReadableByItsOwnerAlone) {
  Config(kConfig);
  Callers(legacy_fixture::File(kMixedCallers));
  // The child inherits this mask. A file created with the usual 0666 would end up as 0644 under
  // it, so a mode of 0600 must come from the program itself.
  const mode_t before = umask(022);
  const int made = Run().exitCode;
  const mode_t madeMode = ModeOf(dir_ / "CALLERS.LST");
  // Gives the existing list a mode other than 0600, so that keeping the mode can be told apart
  // from making the file anew.
  chmod((dir_ / "CALLERS.LST").c_str(), 0644);
  const int replaced = Run().exitCode;
  // The mask belongs to the whole test process, so it is put back before the checks and later
  // tests do not inherit it.
  umask(before);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(madeMode, 0600u);
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(ModeOf(dir_ / "CALLERS.LST"), 0644u);
  EXPECT_THAT(Read("CALLERS.LST"), HasSubstr("BEGIN-CALLER-6\r\n"));
}

TEST_F(RostdumpRun, HeaderOnlyFileGivesAnEmptyList) {
  Config(kConfig);
  Callers(legacy_fixture::Header(67));
  // With an old list in place, the empty result shows that its contents were cleared, not just
  // that nothing was written.
  halbtest::WriteFile(dir_ / "CALLERS.LST", "old list\r\n");
  const auto run = Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_THAT(run.out, HasSubstr("\n\nConverting 0 Records\n\n"));
  EXPECT_TRUE(Exists("CALLERS.LST"));
  EXPECT_EQ(Read("CALLERS.LST"), "");
}

// The configuration has no TIMELIMIT line, so the minutes in the expected block are the default 60
// and not the 45 of kConfig.
TEST_F(RostdumpRun, WithoutTimeLimitEveryCallerHas60Minutes) {
  Config("USER=JOHN SMITH;SECRET;N;10;555-0100\r\n");
  Callers(legacy_fixture::File({{.name = "JOHN SMITH", .date = "06-01-1991 14:05:33"}}));
  const auto run = Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Read("CALLERS.LST"), ExpectedBlock({1, "JOHN SMITH", "555-0100", "SECRET", "10", "60",
                                                "1991", "06", "01", "14", "05", "33"}));
}

// More data records than 16-bit numbers reach: every one is converted
// under its own number.
TEST_F(RostdumpRun, FileOfMoreThan32767RecordsIsConvertedWhole) {
  Config("USER=JOHN SMITH;SECRET;N;10;555-0100\r\n");
  const std::string live =
      legacy_fixture::Record({.name = "JOHN SMITH", .date = "06-01-1991 14:05:33"});
  // Status -1 here and 1 in kMixedCallers: both values make a record count as deleted.
  const std::string deleted =
      legacy_fixture::Record({.name = "JOHN SMITH", .date = "06-01-1991 14:05:33", .status = -1});
  std::string bytes = legacy_fixture::Header(67);
  // 32767 is the largest signed 16-bit number. Record 32768 is the first beyond it and would
  // become -32768 if it wrapped; 32770 is the last record of the file. The deleted records between
  // them keep the list down to three blocks.
  for (int n = 1; n <= 32770; ++n) bytes += (n == 1 || n == 32768 || n == 32770) ? live : deleted;
  Callers(bytes);
  const auto run = Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_THAT(run.out, HasSubstr("Converting 32770 Records"));
  std::string expected;
  for (int n : {1, 32768, 32770}) {
    expected += ExpectedBlock(
        {n, "JOHN SMITH", "555-0100", "SECRET", "10", "60", "1991", "06", "01", "14", "05", "33"});
  }
  EXPECT_EQ(Read("CALLERS.LST"), expected);
}

// A file whose size is no whole number of records: the partial record at
// its end is not counted, and not read.
TEST_F(RostdumpRun, PartialRecordAtTheEndIsNotCounted) {
  Config("USER=JOHN SMITH;SECRET;N;10;555-0100\r\n");
  // The file has 67 + 67 + 40 = 174 bytes: the header, one whole record and 40 bytes left over.
  // The cut record still holds its complete name, which has an entry, so a program that rounded up
  // would announce 2 records.
  Callers(
      legacy_fixture::File({{.name = "JOHN SMITH", .date = "06-01-1991 14:05:33"}}) +
      legacy_fixture::Record({.name = "JOHN SMITH", .date = "06-01-1991 14:05:33"}).substr(0, 40));
  const auto run = Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_THAT(run.out, HasSubstr("Converting 1 Records"));
  EXPECT_EQ(Read("CALLERS.LST"), ExpectedBlock({1, "JOHN SMITH", "555-0100", "SECRET", "10", "60",
                                                "1991", "06", "01", "14", "05", "33"}));
}

// Random bytes behind a valid header: every record is read within its
// bounds and the run ends normally.
TEST_F(RostdumpRun, FileOfRandomBytesIsConvertedWithoutFault) {
  Config(kConfig);
  // The seed is fixed and the generator's sequence is set by the C++ standard, so each run gets
  // the same bytes and a failure can be repeated.
  std::mt19937 random(7);
  std::string bytes = legacy_fixture::Header(67);
  // 67 * 300 = 20100 bytes make exactly 300 records, one byte taken from each random number.
  for (int i = 0; i < 67 * 300; ++i) bytes += static_cast<char>(random());
  Callers(bytes);
  const auto run = Run();
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("Converting 300 Records"));
}

// The failure table. In the output stream the line counter of the
// configuration reader ("123456" for its six lines) stands right before the
// empty line that opens a message.
struct FailureCase {
  const char* what;
  bool config;
  // An empty string is a file of zero bytes, which is a different case from "-".
  std::string callers;  // "-": no CORVUSRS.DAT
  bool listIsFolder;
  const char* environment;
  int exitCode;
  const char* message;
  bool listCreated;
  // Not looked at when callers is "-".
  const char* callersAfter;  // "same", or "header written back"
};

// GoogleTest finds this overload through the argument's type and prints the short description
// instead of the raw bytes of the case.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.what;
}

class RostdumpFailure : public RostdumpRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RostdumpFailure, ShowsItsMessageAndEndsWithItsCode) {
  const FailureCase& c = GetParam();
  if (c.config) Config(kConfig);
  if (c.callers != "-") Callers(c.callers);
  // A folder of that name makes creating the list fail, whatever rights the user running the tests
  // has.
  if (c.listIsFolder) std::filesystem::create_directory(dir_ / "CALLERS.LST");
  const auto run = Run(c.environment);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
  EXPECT_THAT(run.out, HasSubstr(c.message));
  // Asks for a regular file and not for mere existence, since the folder made above would
  // otherwise count as a created list.
  EXPECT_EQ(std::filesystem::is_regular_file(dir_ / "CALLERS.LST"), c.listCreated);
  if (c.callers == "-") {
    EXPECT_FALSE(Exists("CORVUSRS.DAT"));
  } else if (std::string(c.callersAfter) == "same") {
    EXPECT_EQ(Read("CORVUSRS.DAT"), c.callers);
  } else {
    // Reached by the row whose list cannot be created: the header has already been rewritten when
    // that error comes, so the data file is changed even though the run fails.
    EXPECT_EQ(Read("CORVUSRS.DAT"),
              c.callers.substr(0, 14) + std::string(53, '\0') + c.callers.substr(67));
  }
}

const std::string kOneCaller =
    legacy_fixture::File({{.name = "JOHN SMITH", .date = "06-01-1991 14:05:33"}});

// Missing or uncreatable files end with code 1, while the numbered errors 100, 1003 and 1005 end
// with code 0. The row with record length 60 has a 60-byte header and 180 = 3 * 60 further bytes,
// so its size fits its own stated length and only the difference from 67 is at fault.
INSTANTIATE_TEST_SUITE_P(
    Table, RostdumpFailure,
    ::testing::Values(
        FailureCase{"CORVENTA.CNF missing", false, kOneCaller, false, "", 1,
                    "CORVENTA.CNF not Found! - aborting.\n", false, "same"},
        FailureCase{"CORVUSRS.DAT missing", true, "-", false, "", 1,
                    "6\nError Opening CORVUSRS.DAT\n\n", false, ""},
        FailureCase{"CALLERS.LST not creatable", true, kOneCaller, true, "", 1,
                    "6\nError Creating CALLERS.LST\n\n", false, "header written back"},
        FailureCase{"record length 60", true,
                    legacy_fixture::Header(60, 60) + std::string(180, 'r'), false, "", 0,
                    "1003: Data File created with different record size", false, "same"},
        FailureCase{"empty file", true, "", false, "", 0, "100: Disk read error", false, "same"},
        FailureCase{"too little memory", true, kOneCaller, false, "HALB_FREE_MEMORY=9163", 0,
                    "1005: Not enough memory for page stack", false, "same"}),
    [](const auto& info) {
      std::string name;
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique: "CORVENTA.CNF missing" becomes CORVENTA_CNF_missing.
      for (char ch : std::string(info.param.what)) name += std::isalnum(ch) ? ch : '_';
      return name;
    });

TEST_F(RostdumpRun, MissingConfigurationLeavesOnlyItsMessage) {
  Callers(kOneCaller);
  const auto run = Run();
  EXPECT_EQ(run.exitCode, 1);
  // Stricter than the table, which accepts the message anywhere: here nothing may follow it, and
  // no counter digit may stand between the empty line and the message.
  EXPECT_THAT(run.out, ::testing::EndsWith("\n\nCORVENTA.CNF not Found! - aborting.\n"));
}

// 9163 and 9164 are the two sides of the limit. Both runs can share one folder because the first
// leaves CORVUSRS.DAT unchanged, as the table's row for 9163 checks. That row also expects exit
// code 0, so the missing banner is what tells the stopped run from a complete one.
TEST_F(RostdumpRun, TooLittleMemoryStopsBeforeTheBannerAndEnoughRuns) {
  Config(kConfig);
  Callers(kOneCaller);
  auto run = Run("HALB_FREE_MEMORY=9163");
  EXPECT_THAT(run.out, Not(HasSubstr("ROSTDUMP.EXE")));
  run = Run("HALB_FREE_MEMORY=9164");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_THAT(run.out, HasSubstr("Converting 1 Records"));
}

}  // namespace
