// Matching legacy callers with the configuration's USER= entries and the
// values of their blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/host_config.h"
#include "platform/console.h"
#include "tests/tools/rostdump/console_for_tests.h"
#include "tests/tools/rostdump/legacy_fixture.h"
#include "tools/rostdump/legacy_caller_writer.h"

namespace {

using legacy_fixture::Caller;

struct Entry {
  const char* name;  // as the reader stores it: upper case
  const char* password;
  int16_t security;
  const char* dataPhone;
};

// Config is shared by the whole program, so each test that needs entries fills it anew. Slots
// above UserCount are not cleared; the count alone marks where the entries end.
void SetConfig(const std::vector<Entry>& entries, int16_t timeLimit = 60) {
  Config.TimeLimit = timeLimit;
  Config.UserCount = static_cast<int16_t>(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    // Users are counted from 1: entries[0] goes into Users[1].
    CnfUser& user = Config.Users[i + 1];
    user.Name.Set(entries[i].name);
    user.Password.Set(entries[i].password);
    // Set for every user although ValuesOfEveryTag expects N for the ANSI tag, which shows that
    // the block does not copy this value from the entry.
    user.Ansi = true;
    user.Security = entries[i].security;
    user.DataPhone.Set(entries[i].dataPhone);
  }
}

// The record as the file holds it, laid into the record type.
LegacyCallerRec FromBytes(const std::string& bytes) {
  // The copy takes as many bytes as the record type has, so the string must be at least that long.
  LegacyCallerRec rec;
  std::memcpy(&rec, bytes.data(), sizeof rec);
  return rec;
}

// The text may have at most 10 characters, because the subtraction is unsigned and would wrap
// around for a longer one.
std::string W10(const std::string& text) {
  return text + std::string(10 - text.size(), ' ');
}

// PETE PAN is there twice with different values, so that the values found tell which entry was
// used. MADONNA has an entry of exactly that name, so that a failed match comes from the single
// word and not from a missing entry.
const std::vector<Entry> kEntries = {
    {"JOHN SMITH", "SECRET", 10, "555-0100"},
    {"MARY JONES", "PW2", 20, "555-0200"},
    {"PETE PAN", "FIRST", 5, "111"},
    {"PETE PAN", "LAST", 6, "222"},
    {"MADONNA", "SOLO", 7, "333"},
};

// The fields after written have defaults, so a case that expects a skip can stop there. A case
// that expects a match must give all six date texts.
struct MatchCase {
  const char* what;
  Caller caller;
  bool written;
  // Expected values when written: password, security, data phone, then the
  // six date texts before they are filled to 10.
  const char* password = "";
  const char* security = "";
  const char* dataPhone = "";
  std::vector<std::string> date = {};
};

// GoogleTest finds this by its name and prints the case's title instead of the bytes of the
// struct.
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.what;
}

class LegacyMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(LegacyMatchTest, PreparesTheEntrysValuesOrSkips) {
  const MatchCase& c = GetParam();
  SetConfig(kEntries);
  LegacyCallerValues v;
  const bool written = PrepareLegacyCaller(FromBytes(legacy_fixture::Record(c.caller)), Config, v);
  ASSERT_EQ(written, c.written);
  // For a skipped caller the values have no expected content, so they are not looked at.
  if (!written) return;
  // The values arrive already filled with blanks to the width of their field: SECRET gets 6 blanks
  // to make 12, security 10 gets 3 to make 5.
  EXPECT_EQ(v.Password, std::string(c.password) + std::string(12 - strlen(c.password), ' '));
  EXPECT_EQ(v.Security, std::string(c.security) + std::string(5 - strlen(c.security), ' '));
  EXPECT_EQ(v.DataPhone, std::string(c.dataPhone) + std::string(25 - strlen(c.dataPhone), ' '));
  // Must stop the test when it fails, since the lines below index the list up to 5.
  ASSERT_EQ(c.date.size(), 6u);
  EXPECT_EQ(v.Year, W10(c.date[0]));
  EXPECT_EQ(v.Month, W10(c.date[1]));
  EXPECT_EQ(v.Day, W10(c.date[2]));
  EXPECT_EQ(v.Hour, W10(c.date[3]));
  EXPECT_EQ(v.Min, W10(c.date[4]));
  EXPECT_EQ(v.Sec, W10(c.date[5]));
}

// The parts of 06-01-1991 14:05:33 in the order of the block, year first. They stay texts, so the
// leading zeros are kept.
const std::vector<std::string> kJune1991 = {"1991", "06", "01", "14", "05", "33"};

// The cases cover how a name is compared, which dates are accepted and what an empty field does.
// Case matters, blanks around or between the names do not, and the last of two equal entries wins.
// A date needs a four-digit year other than 0, but its time may be absent: the three time values
// are then ten blanks each. With a length byte of 200 the name is read as the 25 characters of its
// field, so the text is written out to that width here.
INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyMatchTest,
    ::testing::Values(
        MatchCase{"matched",
                  {.name = "JOHN SMITH", .date = "06-01-1991 14:05:33"},
                  true,
                  "SECRET",
                  "10",
                  "555-0100",
                  kJune1991},
        MatchCase{"unmatched", {.name = "JOHN SMYTH", .date = "06-01-1991 14:05:33"}, false},
        MatchCase{"mixed case", {.name = "John Smith", .date = "06-01-1991 14:05:33"}, false},
        MatchCase{"two blanks between the names",
                  {.name = "MARY  JONES", .date = "12-31-1989 23:59:58"},
                  true,
                  "PW2",
                  "20",
                  "555-0200",
                  {"1989", "12", "31", "23", "59", "58"}},
        MatchCase{"blanks around the name",
                  {.name = "JOHN SMITH   ", .date = "06-01-1991 14:05:33"},
                  true,
                  "SECRET",
                  "10",
                  "555-0100",
                  kJune1991},
        MatchCase{"last matching entry wins",
                  {.name = "PETE PAN", .date = "06-01-1991 14:05:33"},
                  true,
                  "LAST",
                  "6",
                  "222",
                  kJune1991},
        MatchCase{
            "one word never matches", {.name = "MADONNA", .date = "06-01-1991 14:05:33"}, false},
        MatchCase{"two-digit year", {.name = "JOHN SMITH", .date = "06-01-91 14:05:33"}, false},
        MatchCase{"year 0", {.name = "JOHN SMITH", .date = "06-01-0000 14:05:33"}, false},
        MatchCase{"empty date", {.name = "JOHN SMITH", .date = ""}, false},
        MatchCase{
            "empty info", {.name = "JOHN SMITH", .info = "", .date = "06-01-1991 14:05:33"}, false},
        MatchCase{"empty name", {.name = "", .date = "06-01-1991 14:05:33"}, false},
        MatchCase{"date without time",
                  {.name = "JOHN SMITH", .date = "06-01-1991"},
                  true,
                  "SECRET",
                  "10",
                  "555-0100",
                  {"1991", "06", "01", "", "", ""}},
        MatchCase{
            "name length byte 200 reads as 25 characters",
            {.name = "JOHN SMITH               ", .date = "06-01-1991 14:05:33", .nameLength = 200},
            true,
            "SECRET",
            "10",
            "555-0100",
            kJune1991}),
    [](const auto& info) {
      std::string name;
      // GoogleTest accepts only letters, digits and underscores in a test name, and the names must
      // differ. "two-digit year" becomes two_digit_year.
      for (char ch : std::string(info.param.what)) name += std::isalnum(ch) ? ch : '_';
      return name;
    });

// A name without a blank has an empty first half, and the joining blank still goes in: CHER turns
// into a text with a leading blank, which cannot equal an entry stored without one.
TEST(LegacyMatchName, HalvesAreStrippedAndJoinedWithOneBlank) {
  EXPECT_EQ(LegacyMatchName("JOHN SMITH"), "JOHN SMITH");
  EXPECT_EQ(LegacyMatchName("JOHN   SMITH  "), "JOHN SMITH");
  EXPECT_EQ(LegacyMatchName("ANNA MARIA LEE"), "ANNA MARIA LEE");
  EXPECT_EQ(LegacyMatchName("CHER"), " CHER");
}

TEST(LegacyCallerBlock, ValuesOfEveryTag) {
  // 45 instead of the default 60, so that the ALLOWEDMINS value is seen to come from the argument.
  SetConfig(kEntries, 45);
  LegacyCallerValues v;
  const LegacyCallerRec rec =
      FromBytes(legacy_fixture::Record({.name = "JOHN SMITH", .date = "06-01-1991 14:05:33"}));
  ASSERT_TRUE(PrepareLegacyCaller(rec, Config, v));
  const CallerValues values = LegacyCallerBlock(rec, v, Config.TimeLimit);
  // One value for each tag, in the order of the lines in the list. The name and the prepared
  // values carry their blanks already, while the fixed ones (empty, N and 0) come without any.
  const std::vector<std::string> expected = {"JOHN SMITH               ",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "N",
                                             "",
                                             "N",
                                             "",
                                             "N",
                                             "555-0100                 ",
                                             "N",
                                             "SECRET      ",
                                             "10   ",
                                             "45   ",
                                             "0",
                                             "0",
                                             "0",
                                             "0",
                                             "0",
                                             "0",
                                             "0",
                                             "N",
                                             "N",
                                             "0",
                                             "1991      ",
                                             "06        ",
                                             "01        ",
                                             "14        ",
                                             "05        ",
                                             "33        ",
                                             "0"};
  // Keeps the loop below from reading past the end of the shorter list.
  ASSERT_EQ(expected.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], expected[i]) << "tag " << i + 1;
}

TEST(LegacyCallerEcho, ShowsTheCallerFromRow12WithThePasswordHidden) {
  QuietConsole();
  platform::ClrScr();
  SetConfig(kEntries);
  LegacyCallerValues v;
  const LegacyCallerRec rec =
      FromBytes(legacy_fixture::Record({.name = "JOHN SMITH", .date = "06-01-1991 14:05:33"}));
  ASSERT_TRUE(PrepareLegacyCaller(rec, Config, v));
  EchoLegacyCaller(rec, 12345, v);
  // Eleven rows, from row 12 to row 22. The password shows as 12 stars, the width of its field, so
  // that not even the length of the six-letter SECRET can be seen.
  const std::vector<std::string> rows = {
      "BEGIN-CALLER-12345",
      "   NAME                  [JOHN SMITH               ]",
      "   PASSWORD              [************]",
      "   SECURITY              [10   ]",
      "   DATEYEAR              [1991      ]",
      "   DATEMONTH             [06        ]",
      "   DATEDAY               [01        ]",
      "   DATEHOUR              [14        ]",
      "   DATEMIN               [05        ]",
      "   DATESEC               [33        ]",
      "END-CALLER",
  };
  EXPECT_EQ(platform::ScreenRow(11), std::string(80, ' '));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(platform::ScreenRow(12 + static_cast<int>(i)),
              rows[i] + std::string(80 - rows[i].size(), ' '));
  }
  // The line end after the last row, 22, leaves the cursor on row 23.
  EXPECT_EQ(platform::WhereY(), 23);
}

// Damaged records: random bytes, length bytes above their fields. Every
// value stays within its field (the sanitizer build watches the reads).
TEST(LegacyCallerBadInput, RandomRecordsStayWithinTheirFields) {
  SetConfig(kEntries);
  // A fixed seed gives the same 5000 records on each run, so a failure can be repeated.
  std::mt19937 random(20240601);
  for (int n = 0; n < 5000; ++n) {
    std::string bytes(67, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    // Random bytes would hardly ever form a name of the configuration, and the loop would then
    // skip nearly all records. Half of them therefore get a valid name at offset 4: the length
    // byte 10 and the ten letters of JOHN SMITH.
    if (n % 2 == 0) bytes.replace(4, 11, "\x0aJOHN SMITH");
    // A third of the records get a date at offset 46 with the length byte 255, far more than the
    // field holds. The literal is split because the hex escape would otherwise take in the digits
    // that follow. Name and date come together when n is a multiple of 6, in 834 of the 5000
    // rounds.
    if (n % 3 == 0)
      bytes.replace(46, 11,
                    "\xff"
                    "06-01-1991");
    LegacyCallerRec rec = FromBytes(bytes);
    LegacyCallerValues v;
    // A skipped record is a correct result here; surviving the call is all that is asked of it.
    if (!PrepareLegacyCaller(rec, Config, v)) continue;
    const CallerValues values = LegacyCallerBlock(rec, v, 60);
    EXPECT_EQ(values[0].size(), 25u);
    for (const std::string* date : {&v.Year, &v.Month, &v.Day, &v.Hour, &v.Min, &v.Sec}) {
      EXPECT_EQ(date->size(), 10u);
    }
  }
}

}  // namespace
