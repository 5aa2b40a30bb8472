// ReadHostConfig over CORVENTA.CNF files in a scratch folder: the time
// limit, the USER= entries, the limits of a line and of the table, odd
// bytes, and the console lines it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/host_config.h"
#include "platform/console.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

// Runs ReadHostConfig in a scratch folder and inspects the global Config it fills. The reader is
// given no path, so the current folder decides which CORVENTA.CNF it opens.
class HostConfigTest : public ::testing::Test {
 protected:
  HostConfigTest() : cwd_(dir_.Path()) {}

  // Reads `bytes` as CORVENTA.CNF; returns what went to the console.
  std::string ReadConfig(const std::string& bytes, int statusRow = 9) {
    dir_.Write("CORVENTA.CNF", bytes);
    // Truncated on each call, so that the returned text holds the output of this read alone even
    // when a test reads several files.
    const int out = open(dir_.File("CONSOLE.OUT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    platform::ConsoleAttach(out, in, false, platform::kModeColour);
    ReadHostConfig(statusRow);
    // Without the flush, output still held by the console would be missing from the file read
    // next.
    platform::FlushConsole();
    return dir_.Read("CONSOLE.OUT");
  }

  // A plain copy of one table entry. The defaulted comparison lets a test check all five fields at
  // once.
  struct Entry {
    std::string name, password;
    bool ansi;
    int security;
    std::string dataPhone;
    bool operator==(const Entry&) const = default;
  };
  // i counts from 1, like the table. Check Config.UserCount first, because a slot above it is not
  // an entry of the file just read.
  static Entry User(int i) {
    const CnfUser& u = Config.Users[i];
    return {u.Name.Get(), u.Password.Get(), u.Ansi, u.Security, u.DataPhone.Get()};
  }

  // dir_ must stay above cwd_: members are built in the order of declaration, and cwd_ needs the
  // path of the finished folder. They are destroyed in reverse.
  halbtest::ScratchFolder dir_;
  halbtest::CurrentFolder cwd_;
};

// The limit starts at 60, and a value that is no number or is too large leaves what is there: 30
// followed by "abc" stays 30, while 99999 alone gives 60. The last good value wins. "$2d" is
// hexadecimal, 2 * 16 + 13 = 45, and the LF inside "4\n5" is deleted before the number is read.
TEST_F(HostConfigTest, TimeLimitRules) {
  const std::pair<std::string, int> cases[] = {
      {"", 60},
      {"SYSOP=X\r\n", 60},
      {"TIMELIMIT=45\r\n", 45},
      {"TIMELIMIT=\r\n", 60},
      {"TIMELIMIT=99999\r\n", 60},
      {"TIMELIMIT=30\r\nTIMELIMIT=90\r\n", 90},
      {"TIMELIMIT=30\r\nTIMELIMIT=abc\r\n", 30},
      {"TIMELIMIT=45;x\r\n", 60},
      {"  timelimit = 45  \r\n", 45},
      {"TimeLimit=$2d\r\n", 45},
      {"TIMELIMIT=-5\r\n", -5},
      {"TIMELIMIT=4\n5\r\n", 45},
      {"TIMELIMITS=45\r\n", 60},
      {";TIMELIMIT=45\r\n", 60},
      {"TIMELIMIT 45\r\n", 60},
  };
  for (const auto& [file, expected] : cases) {
    // None of the cases expects 1234, so a reader that failed to set the limit could not pass.
    Config.TimeLimit = 1234;
    ReadConfig(file);
    EXPECT_EQ(Config.TimeLimit, expected) << file;
  }
}

// Fields left out read as empty, false or 0, and so does a security that is no number or is too
// large. Only a single y or Y switches ansi on; "YES" does not. Texts become upper case and are
// cut to 25, 12 and 25 characters. The first "=" ends the key, so "User=x=y" has the name "X=Y".
TEST_F(HostConfigTest, UserEntryFields) {
  struct Case {
    std::string line;
    Entry entry;
  };
  const Case cases[] = {
      {"USER=Anna", {"ANNA", "", false, 0, ""}},
      {"USER=John Smith;secret;y;10;555-1234", {"JOHN SMITH", "SECRET", true, 10, "555-1234"}},
      {"USER=A;B;y;7", {"A", "B", true, 7, ""}},
      {"USER=A;B;Y;7", {"A", "B", true, 7, ""}},
      {"USER=A;B;YES;7", {"A", "B", false, 7, ""}},
      {"USER=A;B;N;abc;1", {"A", "B", false, 0, "1"}},
      {"USER=A;B;;-3", {"A", "B", false, -3, ""}},
      {"USER=A;B;y;99999", {"A", "B", true, 0, ""}},
      {"USER= Mary Ann Jones ; pw ; Y ; 20 ; 1 (555) 12 ;more;fields",
       {"MARY ANN JONES", "PW", true, 20, "1 (555) 12"}},
      {"USER=;;;;", {"", "", false, 0, ""}},
      {"USER=A;;B", {"A", "", false, 0, ""}},
      {"USER=" + std::string(30, 'n'), {std::string(25, 'N'), "", false, 0, ""}},
      {"USER=A;" + std::string(15, 'p'), {"A", std::string(12, 'P'), false, 0, ""}},
      {"USER=A;B;N;1;" + std::string(30, '9'), {"A", "B", false, 1, std::string(25, '9')}},
      {"USER=An\nna;p\nw", {"ANNA", "PW", false, 0, ""}},
      {"  user = Anna", {"ANNA", "", false, 0, ""}},
      {"User=x=y", {"X=Y", "", false, 0, ""}},
  };
  for (const Case& c : cases) {
    ReadConfig(c.line + "\r\n");
    // Stops the test here, since the fields of User(1) mean nothing without an entry.
    ASSERT_EQ(Config.UserCount, 1) << c.line;
    const Entry got = User(1);
    EXPECT_EQ(got.name, c.entry.name) << c.line;
    EXPECT_EQ(got.password, c.entry.password) << c.line;
    EXPECT_EQ(got.ansi, c.entry.ansi) << c.line;
    EXPECT_EQ(got.security, c.entry.security) << c.line;
    EXPECT_EQ(got.dataPhone, c.entry.dataPhone) << c.line;
  }
}

// The key must be exactly USER once it is trimmed, in any case of letters; a longer word, a remark
// or a missing "=" makes no entry.
TEST_F(HostConfigTest, OnlyTheKeyUserMakesAnEntry) {
  const std::string notEntries[] = {"USERNAME=x", ";USER=x", "USER x", "REM USER=x",
                                    "USERS=x",    "",        "=USER",  "; comment"};
  for (const std::string& line : notEntries) {
    ReadConfig(line + "\r\n");
    EXPECT_EQ(Config.UserCount, 0) << line;
  }
  // Leading blanks count towards the 80 characters: here the "=" is cut off.
  for (const std::string& line :
       {std::string(78, ' ') + "USER=X", std::string(76, ' ') + "USER=X"}) {
    ReadConfig(line + "\r\n");
    EXPECT_EQ(Config.UserCount, 0) << line;
  }
  // 75 blanks and "USER=" fill the 80 characters exactly. The key is whole, but the X is character
  // 81 and is lost, which leaves an entry with an empty name.
  ReadConfig(std::string(75, ' ') + "USER=X\r\n");
  ASSERT_EQ(Config.UserCount, 1) << "the \"=\" is the 80th character";
  EXPECT_EQ(User(1).name, "");
}

// Unknown settings, comments and empty lines between the entries neither take a slot nor stop the
// reading.
TEST_F(HostConfigTest, EntriesInFileOrderAmongOtherSettings) {
  ReadConfig(
      "; CORVENTA settings\r\nBAUD=2400\r\nUSER=First;a;Y;5\r\n\r\nTIMELIMIT=30\r\n"
      "USER=Second;b;N;6;777\r\nNODE=1\r\nUSER=Third\r\n");
  ASSERT_EQ(Config.UserCount, 3);
  EXPECT_EQ(User(1), (Entry{"FIRST", "A", true, 5, ""}));
  EXPECT_EQ(User(2), (Entry{"SECOND", "B", false, 6, "777"}));
  EXPECT_EQ(User(3), (Entry{"THIRD", "", false, 0, ""}));
  EXPECT_EQ(Config.TimeLimit, 30);
}

TEST_F(HostConfigTest, ALineCountsUpToItsEightiethCharacter) {
  // 100 characters; the last 20 hold the data phone and are lost.
  const std::string lost =
      "USER=" + std::string(60, 'a') + ";PW;Y;5;" + std::string(7, ' ') + std::string(20, '5');
  // "USER=" and the name take 65 characters, ";PW;Y;5;" brings that to 73 and the seven blanks to
  // 80, so the cut falls just before the first 5 of the phone.
  ASSERT_EQ(lost.size(), 100u);
  ReadConfig(lost + "\r\n");
  ASSERT_EQ(Config.UserCount, 1);
  EXPECT_EQ(User(1), (Entry{std::string(25, 'A'), "PW", true, 5, ""}));

  // The 80th character is kept, the 81st not; leading blanks count.
  const std::string edge = "  USER=X;Y;N;1;" + std::string(60, ' ') + "123456";
  // The digits stand at characters 76 to 81, so the 6 is the one that is lost.
  ASSERT_EQ(edge.find('5') + 1, 80u);
  ReadConfig(edge + "\r\n");
  ASSERT_EQ(Config.UserCount, 1);
  EXPECT_EQ(User(1).dataPhone, "12345");
}

// The last three entries find no room. They must neither overwrite entry 500 nor raise the count.
TEST_F(HostConfigTest, TableHoldsFiveHundredEntries) {
  std::string file;
  for (int i = 1; i <= 503; ++i) file += "USER=U" + std::to_string(i) + ";p;Y;" + "1\r\n";
  file += "TIMELIMIT=30\r\n";
  ReadConfig(file);
  EXPECT_EQ(Config.UserCount, 500);
  EXPECT_EQ(User(1).name, "U1");
  EXPECT_EQ(User(500).name, "U500");
  EXPECT_EQ(Config.TimeLimit, 30) << "lines after the surplus entries are still read";
}

// The second file has one entry and no time limit, so a count or limit carried over from the first
// would show.
TEST_F(HostConfigTest, ReadingStartsAfresh) {
  ReadConfig("USER=A\r\nUSER=B\r\nTIMELIMIT=10\r\n");
  ASSERT_EQ(Config.UserCount, 2);
  ReadConfig("USER=C\r\n");
  EXPECT_EQ(Config.UserCount, 1);
  EXPECT_EQ(User(1).name, "C");
  EXPECT_EQ(Config.TimeLimit, 60);
}

// Each part below reads a new file, and Config is filled afresh each time.
TEST_F(HostConfigTest, BadInputIsReadByTheRules) {
  // NUL and bytes above 7Fh are characters of the line.
  ReadConfig(halbtest::Bytes("USER=a\0b;p\xff\x84;y\r\n"));
  // The entry must come out whole: the NUL does not end the name, and only the ASCII letters
  // change to upper case.
  ASSERT_EQ(Config.UserCount, 1);
  EXPECT_EQ(User(1), (Entry{halbtest::Bytes("A\0B"), "P\xff\x84", true, 0, ""}));

  // A line of 100,000 characters keeps 255, of which 80 count.
  ReadConfig("USER=" + std::string(100000, 'x') + "\r\nUSER=b\r\nTIMELIMIT=45" +
             std::string(100000, ' ') + "\r\n");
  ASSERT_EQ(Config.UserCount, 2);
  EXPECT_EQ(User(1).name, std::string(25, 'X'));
  EXPECT_EQ(User(2).name, "B");
  EXPECT_EQ(Config.TimeLimit, 45);

  // No line end at all.
  ReadConfig("USER=Anna;pw");
  ASSERT_EQ(Config.UserCount, 1);
  EXPECT_EQ(User(1).password, "PW");

  // Ctrl-Z in the middle ends the file.
  ReadConfig(
      "USER=AB\x1a"
      "CD\r\nUSER=E\r\nTIMELIMIT=5\r\n");
  // "USER=AB" before the Ctrl-Z still counts as a last line without a line end, while the settings
  // behind it are not seen, so the limit is the default.
  ASSERT_EQ(Config.UserCount, 1);
  EXPECT_EQ(User(1).name, "AB");
  EXPECT_EQ(Config.TimeLimit, 60);

  // Line feeds alone do not end lines: a Unix file is one line here.
  ReadConfig("USER=A\nUSER=B\nTIMELIMIT=5\n");
  ASSERT_EQ(Config.UserCount, 1);
  // The line feeds are deleted from the value, which joins the three settings to one name of 18
  // characters, short enough to be kept whole.
  EXPECT_EQ(User(1).name, "AUSER=BTIMELIMIT=5");
  EXPECT_EQ(Config.TimeLimit, 60);
}

// The console is attached to /dev/null because this test looks at the screen the console keeps,
// not at the bytes it sends.
TEST_F(HostConfigTest, CounterStandsBehindTheOpeningLine) {
  platform::ConsoleAttach(open("/dev/null", O_WRONLY), open("/dev/null", O_RDONLY), false,
                          platform::kModeColour);
  for (int statusRow : {9, 8}) {
    std::string file;
    for (int i = 0; i < 12; ++i) file += "LINE" + std::to_string(i) + "\r\n";
    dir_.Write("CORVENTA.CNF", file);
    platform::ClrScr();
    // Fills the rows above, which leaves the cursor at the start of statusRow, where the opening
    // line belongs.
    for (int row = 1; row < statusRow; ++row) platform::WriteLn("x");
    ReadHostConfig(statusRow);
    const std::string opening = "Opening CORVENTA.CNF -- ";
    // The opening text has 24 characters and the count 2, so 54 blanks fill the row and the cursor
    // stands in column 27. The two rows below must stay empty although the line ends are written
    // first.
    EXPECT_EQ(platform::ScreenRow(statusRow), opening + "12" + std::string(80 - 26, ' '));
    EXPECT_EQ(platform::ScreenRow(statusRow + 1), std::string(80, ' '));
    EXPECT_EQ(platform::ScreenRow(statusRow + 2), std::string(80, ' '));
    EXPECT_EQ(platform::WhereX(), 27);
    EXPECT_EQ(platform::WhereY(), statusRow);
  }
}

// Cursor moves leave no bytes in this stream, so the counts that overwrite one another on a screen
// stand side by side behind the two line ends. Eleven lines give 1 to 11 in a row; an empty file
// gives no count at all.
TEST_F(HostConfigTest, ConsoleStreamWhenOutputIsNotATerminal) {
  EXPECT_EQ(ReadConfig("A\r\nB\r\nC\r\n"), "Opening CORVENTA.CNF -- \n\n123");
  EXPECT_EQ(ReadConfig(""), "Opening CORVENTA.CNF -- \n\n");
  std::string eleven;
  for (int i = 0; i < 11; ++i) eleven += "USER=X\r\n";
  EXPECT_EQ(ReadConfig(eleven), "Opening CORVENTA.CNF -- \n\n1234567891011");
}

}  // namespace
