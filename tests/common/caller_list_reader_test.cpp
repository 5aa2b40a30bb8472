// ReadCallerList and FitValue: blocks, tag lines, conversions, defaults and
// what the reader tolerates.
#include "common/caller_list_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/text_file.h"
#include "tests/common/caller_bytes.h"
#include "tests/common/caller_list_text.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

using halbtest::BytesOf;
using halbtest::DefaultCallerBytes;
using halbtest::Put;
using namespace halbtest::caller_field;
using halbtest::PutText;
using halbtest::RawTagLine;
using Bytes = std::vector<uint8_t>;

// What the callback received for one block: the record as raw bytes and the number passed with it.
struct Stored {
  Bytes bytes;
  int32_t number;
};

// Reads the given bytes through a real TextFile, so a test can include odd line ends or a Ctrl-Z,
// and returns one entry per callback in the order of the calls.
std::vector<Stored> ReadList(const std::string& fileBytes) {
  halbtest::ScratchFolder dir;
  dir.Write("CALLERS.LST", fileBytes);
  platform::TextFile in;
  EXPECT_EQ(in.OpenRead(dir.File("CALLERS.LST")), 0);
  std::vector<Stored> stored;
  ReadCallerList(in, [&](CallerRec& rec, int32_t number) {
    // The bytes are copied during the callback, so nothing the reader does with the record
    // afterwards can change them.
    stored.push_back({BytesOf(rec), number});
  });
  EXPECT_TRUE(in.IsOpen());
  in.Close();
  return stored;
}

// One block holding the given lines, with CR LF line ends.
std::string Block(const std::vector<std::string>& lines) {
  // The digit here is only decoration for most tests; the number a record gets is checked
  // separately with a begin line that says 77.
  std::string text = "BEGIN-CALLER-1\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "END-CALLER\r\n\r\n";
}

// The record of a block holding the given lines.
Bytes ReadOne(const std::vector<std::string>& lines) {
  const std::vector<Stored> stored = ReadList(Block(lines));
  EXPECT_EQ(stored.size(), 1u);
  // An empty result keeps a failed size check from reading a record that is not there; some tests
  // assert 312 bytes before they index for the same reason.
  return stored.empty() ? Bytes() : stored[0].bytes;
}

// Joins the little-endian bytes and takes the sign from the field's width: FF FF in a field of two
// bytes gives -1, while 05 00 gives 5. A field of another width is read as 32 bits.
int64_t NumberAt(const Bytes& bytes, halbtest::CallerField field) {
  uint64_t v = 0;
  for (size_t i = 0; i < field.width; ++i) v |= uint64_t{bytes[field.offset + i]} << (8 * i);
  if (field.width == 2) return static_cast<int16_t>(v);
  return static_cast<int32_t>(v);
}

// Takes as many characters as the length byte says, so the blanks that fill up the field are left
// out, while blanks that belong to the value are kept.
std::string TextAt(const Bytes& bytes, size_t offset) {
  return std::string(reinterpret_cast<const char*>(&bytes[offset + 1]), bytes[offset]);
}

// The order shows in " ab cd" at width 4: the cut gives " ab " and trimming then gives "ab".
// Trimming first would have left "ab c".
TEST(FitValue, CutsThenTrimsUnlessAllBlanks) {
  struct Case {
    std::string text;
    size_t width;
    std::string expected;
  };
  // A text of blanks alone is cut but not trimmed, so six blanks at width 3 stay three. A tab does
  // not count as a blank.
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"  abc  ", 10, "abc"},
      {"   ", 5, "   "},
      {"      ", 3, "   "},
      {"abcdefghij", 5, "abcde"},
      {"abc   def", 5, "abc"},
      {" ab cd", 4, "ab"},
      {"", 5, ""},
      {"a", 0, ""},
      {"\tx\t", 5, "\tx\t"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitValue(c.text, c.width), c.expected) << "\"" << c.text << "\"/" << c.width;
}

// A block without tag lines is still stored. All 312 bytes are compared, so the unused parts of
// the text fields must hold blanks too.
TEST(ReadCallerList, EmptyBlockGivesTheNewCallerDefaults) {
  const std::vector<Stored> stored = ReadList("BEGIN-CALLER\r\nEND-CALLER\r\n");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].number, 1);
  EXPECT_EQ(stored[0].bytes, DefaultCallerBytes());
}

// Comparing whole records also catches a value that spills into a neighbouring field, which checks
// of single fields would miss.
TEST(ReadCallerList, EveryTagGoesToItsField) {
  const Bytes got = ReadOne({
      RawTagLine("NAME", "john smith"),
      RawTagLine("BUSINESS", "Acme Widgets"),
      RawTagLine("ADDRESS", "1 Main St"),
      RawTagLine("CITY", "Springfield"),
      RawTagLine("STATE", "Illinois"),
      RawTagLine("ZIP", "62701"),
      RawTagLine("COUNTRY", "USA"),
      RawTagLine("SHOWADDRESS", "Y"),
      RawTagLine("HOMEPHONE", "555-0100"),
      RawTagLine("SHOWHOMEPHONE", "N"),
      RawTagLine("WORKPHONE", "555-0101"),
      RawTagLine("SHOWWORKPHONE", "Y"),
      RawTagLine("DATAPHONE", "555-0102"),
      RawTagLine("SHOWDATAPHONE", "y"),
      RawTagLine("PASSWORD", "secret"),
      RawTagLine("SECURITY", "-5"),
      RawTagLine("ALLOWEDMINS", "45"),
      RawTagLine("USEDMINS", "3"),
      RawTagLine("UPLOADS", "4"),
      RawTagLine("DOWNLOADS", "5"),
      RawTagLine("LOGONS", "6"),
      RawTagLine("BADLOGONS", "7"),
      RawTagLine("LASTMSGREAD", "2147483647"),
      RawTagLine("USERFLAG", "-1"),
      RawTagLine("ANSI", "Y"),
      RawTagLine("EXPERT", "y"),
      RawTagLine("PROTOCOL", "2"),
      RawTagLine("DATEYEAR", "1993"),
      RawTagLine("DATEMONTH", "07"),
      RawTagLine("DATEDAY", "$0C"),
      RawTagLine("DATEHOUR", "9"),
      RawTagLine("DATEMIN", "+5"),
      RawTagLine("DATESEC", "65535"),
      RawTagLine("KEY", "123456"),
  });
  // Starts from the defaults and changes one field per tag. Text is expected in capitals, the
  // password included, and the number forms are expected as plain values: $0C is 12, +5 is 5 and
  // 07 is 7.
  Bytes expected = DefaultCallerBytes();
  PutText(expected, kName, "JOHN SMITH");
  PutText(expected, kBusiness, "ACME WIDGETS");
  PutText(expected, kAddress, "1 MAIN ST");
  PutText(expected, kCity, "SPRINGFIELD");
  PutText(expected, kState, "ILLINOIS");
  PutText(expected, kZip, "62701");
  PutText(expected, kCountry, "USA");
  // The tag says show but the field says hide, so Y is stored as 0 and N as 1.
  Put(expected, kHideAddress, 0);
  PutText(expected, kHomePhone, "555-0100");
  Put(expected, kHideHomePhone, 1);
  PutText(expected, kWorkPhone, "555-0101");
  Put(expected, kHideWorkPhone, 0);
  PutText(expected, kDataPhone, "555-0102");
  Put(expected, kHideDataPhone, 0);
  PutText(expected, kPassword, "SECRET");
  Put(expected, kSecurity, -5);
  Put(expected, kAllowedMins, 45);
  Put(expected, kUsedMins, 3);
  Put(expected, kUploads, 4);
  Put(expected, kDownloads, 5);
  Put(expected, kLogons, 6);
  Put(expected, kBadLogons, 7);
  Put(expected, kLastMsgRead, 2147483647);
  Put(expected, kUserFlag, -1);
  Put(expected, kAnsi, 1);
  Put(expected, kExpert, 1);
  Put(expected, kProtocol, 2);
  Put(expected, kDateYear, 1993);
  Put(expected, kDateMonth, 7);
  Put(expected, kDateDay, 12);
  Put(expected, kDateHour, 9);
  Put(expected, kDateMinute, 5);
  // Both bytes become FF: a date field takes the full unsigned 16-bit range, whereas SECURITY
  // refuses anything above 32767.
  Put(expected, kDateSecond, 65535);
  Put(expected, kKey, 123456);
  EXPECT_EQ(got, expected);
}

// A numeric tag, the field it fills and the value expected when its text cannot be read as a
// number.
struct NumberTag {
  const char* tag;
  halbtest::CallerField field;
  // Differs from the zero of a new record only for SECURITY and ALLOWEDMINS, so only these two
  // tell an unreadable line from a missing one.
  int64_t unreadable;
};
const NumberTag kNumberTags[] = {
    {"SECURITY", kSecurity, -1},
    {"ALLOWEDMINS", kAllowedMins, 60},
    {"USEDMINS", kUsedMins, 0},
    {"UPLOADS", kUploads, 0},
    {"DOWNLOADS", kDownloads, 0},
    {"LOGONS", kLogons, 0},
    {"BADLOGONS", kBadLogons, 0},
    {"LASTMSGREAD", kLastMsgRead, 0},
    {"USERFLAG", kUserFlag, 0},
    {"PROTOCOL", kProtocol, 0},
    {"DATEYEAR", kDateYear, 0},
    {"DATEMONTH", kDateMonth, 0},
    {"DATEDAY", kDateDay, 0},
    {"DATEHOUR", kDateHour, 0},
    {"DATEMIN", kDateMinute, 0},
    {"DATESEC", kDateSecond, 0},
    {"KEY", kKey, 0},
};

TEST(ReadCallerList, UnreadableNumbersTakeTheirDefaults) {
  for (const NumberTag& t : kNumberTags) {
    for (const char* bad : {"abc", "     ", "", "1 2", "$"}) {
      // The first line stores 12 so that the second has something to replace: a reader that merely
      // skipped bad text would leave 12 and fail. The bad forms include a blank between digits and
      // a dollar sign with no digits after it.
      const Bytes got = ReadOne({RawTagLine(t.tag, "12"), RawTagLine(t.tag, bad)});
      ASSERT_EQ(got.size(), 312u);
      EXPECT_EQ(NumberAt(got, t.field), t.unreadable) << t.tag << " [" << bad << "]";
    }
  }
  // A missing line leaves 0, also for SECURITY and ALLOWEDMINS.
  const Bytes none = ReadOne({RawTagLine("NAME", "X")});
  for (const NumberTag& t : kNumberTags) EXPECT_EQ(NumberAt(none, t.field), 0) << t.tag;
}

TEST(ReadCallerList, NumberForms) {
  // The limits of a signed 16-bit number: 32767 is read, while 32768 and $8000 give the default -1
  // instead of wrapping round. -32768 would fit into two bytes but is expected to give the default
  // as well.
  const std::pair<std::string, int64_t> security[] = {
      {"007", 7},       {"+12", 12},   {"$1F", 31},  {"-32768", -1},
      {"32767", 32767}, {"32768", -1}, {"  5  ", 5}, {"$8000", -1}};
  for (const auto& [text, value] : security)
    EXPECT_EQ(NumberAt(ReadOne({RawTagLine("SECURITY", text)}), kSecurity), value) << text;
  // The same limits at 32 bits, where the default is 0: 2147483647 is read, one more is not, and
  // neither is -2147483648. Leading zeros do no harm, and hexadecimal digits may be small letters.
  const std::pair<std::string, int64_t> key[] = {{"2147483647", 2147483647},
                                                 {"2147483648", 0},
                                                 {"-2147483648", 0},
                                                 {"$7fffffff", 2147483647},
                                                 {"0000000042", 42}};
  for (const auto& [text, value] : key)
    EXPECT_EQ(NumberAt(ReadOne({RawTagLine("KEY", text)}), kKey), value) << text;
}

TEST(ReadCallerList, ShowFlagsAreStoredInverted) {
  // Only a single N, in either case and with or without blanks around it, hides the field. The
  // empty value and even NO show it, although a record with no such line hides it.
  const std::pair<const char*, uint8_t> cases[] = {{"N", 1}, {"n", 1}, {" N ", 1}, {"Y", 0},
                                                   {"", 0},  {"X", 0}, {"NO", 0},  {"   ", 0}};
  const std::pair<const char*, size_t> flags[] = {{"SHOWADDRESS", kHideAddress.offset},
                                                  {"SHOWHOMEPHONE", kHideHomePhone.offset},
                                                  {"SHOWWORKPHONE", kHideWorkPhone.offset},
                                                  {"SHOWDATAPHONE", kHideDataPhone.offset}};
  for (const auto& [tag, at] : flags)
    for (const auto& [value, hide] : cases)
      EXPECT_EQ(ReadOne({RawTagLine(tag, value)})[at], hide) << tag << " [" << value << "]";
}

TEST(ReadCallerList, AnsiAndExpertAreTrueOnlyForY) {
  // The opposite rule to the show flags: only a single Y sets the flag, so YES and the empty value
  // leave it 0.
  const std::pair<const char*, uint8_t> cases[] = {{"Y", 1},   {"y", 1}, {" Y", 1}, {"N", 0},
                                                   {"YES", 0}, {"", 0},  {"1", 0}};
  for (const auto& [value, on] : cases) {
    EXPECT_EQ(ReadOne({RawTagLine("ANSI", value)})[kAnsi.offset], on) << "ANSI [" << value << "]";
    EXPECT_EQ(ReadOne({RawTagLine("EXPERT", value)})[kExpert.offset], on)
        << "EXPERT [" << value << "]";
  }
}

TEST(ReadCallerList, TextValuesAreFittedToTheirFields) {
  // 30 characters for NAME: the first 25, without the blank the cut left.
  const std::string thirty = std::string(24, 'A') + "  TAIL";
  Bytes got = ReadOne({RawTagLine("NAME", thirty)});
  EXPECT_EQ(TextAt(got, 35), std::string(24, 'A'));

  // The empty value stores the empty text; blanks only store the blanks.
  got = ReadOne({RawTagLine("BUSINESS", "")});
  Bytes expected = DefaultCallerBytes();
  PutText(expected, kBusiness, "");
  EXPECT_EQ(got, expected);
  got = ReadOne({RawTagLine("BUSINESS", "     ")});
  // Differs from the empty value only in the length byte, 5 instead of 0, because the field is
  // filled with blanks either way.
  PutText(expected, kBusiness, "     ");
  EXPECT_EQ(got, expected);
  got = ReadOne({RawTagLine("BUSINESS", std::string(40, ' '))});
  // Forty blanks are cut to 30, the width of this field, and are not trimmed away.
  EXPECT_EQ(TextAt(got, 4), std::string(30, ' '));

  // Mixed case becomes capitals; blanks around tag and value do not count.
  got = ReadOne({"      name   [  Mary Ann  ]   "});
  EXPECT_EQ(TextAt(got, 35), "MARY ANN");
  // Sixteen letters go in and the field holds twelve, so the value ends at L. The tag also works
  // at the start of the line with no blank before the bracket.
  got = ReadOne({"PASSWORD[abcdefghijklmnop]"});
  EXPECT_EQ(TextAt(got, 244), "ABCDEFGHIJKL");
  // The explicit length keeps the zero byte inside the string. It and the byte FF must come
  // through unchanged while the letters around them become capitals.
  got = ReadOne({RawTagLine("ZIP", std::string("a\0b\xff", 4))});
  EXPECT_EQ(TextAt(got, 87), std::string("A\0B\xff", 4));
}

TEST(ReadCallerList, BlankWorkAndDataPhoneCopyTheHomePhone) {
  const std::string home = RawTagLine("HOMEPHONE", "555");
  // Three ways to have no work phone: no line at all, for which the empty string stands here, an
  // empty value, and blanks only.
  for (const std::string& work :
       {std::string(), RawTagLine("WORKPHONE", ""), RawTagLine("WORKPHONE", "    ")}) {
    std::vector<std::string> lines = {home, RawTagLine("DATAPHONE", "777")};
    if (!work.empty()) lines.push_back(work);
    const Bytes got = ReadOne(lines);
    EXPECT_EQ(TextAt(got, 190), "555") << work;
    // Compares 26 bytes, the length and all 25 characters, so the filling after the number must
    // match as well.
    EXPECT_EQ(Bytes(got.begin() + 190, got.begin() + 216),
              Bytes(got.begin() + 163, got.begin() + 189));
    // A data phone that has a value of its own is not overwritten by the copy.
    EXPECT_EQ(TextAt(got, 217), "777");
  }
  // Written after WORKPHONE, HOMEPHONE is still the one copied.
  const Bytes late = ReadOne({RawTagLine("WORKPHONE", ""), home});
  EXPECT_EQ(TextAt(late, 190), "555");
  EXPECT_EQ(TextAt(late, 217), "555");
}

TEST(ReadCallerList, DamagedAndUnknownLinesArePassedOver) {
  struct Case {
    std::string line;
    std::string name;  // the Name stored afterwards
  };
  // The expected name tells two outcomes apart. Twenty-five blanks are the untouched default, so
  // the line was ignored; an empty text means that the tag was recognised and given an empty
  // value. The first closing bracket ends a value, while a second opening bracket is part of it.
  const Case cases[] = {
      {"   NAME [ANNA", ""},                    // no "]": the empty value
      {"   NAME ANNA]", std::string(25, ' ')},  // no "[": no tag
      {RawTagLine("NAMES", "ANNA"), std::string(25, ' ')},
      {RawTagLine("NAME2", "ANNA"), std::string(25, ' ')},
      {RawTagLine("N AME", "ANNA"), std::string(25, ' ')},
      {"   NAME [AB]CD]", "AB"},
      {"   NAME [A[B]", "A[B"},
      {"   NAME                  [ANNA" + std::string(60, ' ') + "]", ""},  // "]" past 80
      {"; a comment", std::string(25, ' ')},
      {"", std::string(25, ' ')},
  };
  for (const Case& c : cases) {
    const Bytes got = ReadOne({c.line});
    ASSERT_EQ(got.size(), 312u);
    EXPECT_EQ(TextAt(got, 35), c.name) << c.line;
  }
}

TEST(ReadCallerList, TheLaterOfTwoLinesWins) {
  // The later line counts even when its number is unreadable: x replaces the 5 with the default
  // -1.
  const Bytes got = ReadOne({RawTagLine("NAME", "FIRST"), RawTagLine("SECURITY", "5"),
                             RawTagLine("NAME", "SECOND"), RawTagLine("SECURITY", "x")});
  EXPECT_EQ(TextAt(got, 35), "SECOND");
  EXPECT_EQ(NumberAt(got, kSecurity), -1);
}

TEST(ReadCallerList, BeginLinesAndTheReadersOwnCount) {
  // Lines before the first begin line start and store nothing, an end line included. A begin line
  // may have blanks before it, any case and any text after it, but BEGIN-CALLE is too short and
  // XBEGIN-CALLER starts with another letter. Tags between two blocks are ignored, so STRAY must
  // not turn up in a record.
  const std::vector<Stored> stored = ReadList(
      "NAME [OUTSIDE]\r\nEND-CALLER\r\nBEGIN-CALLE\r\nXBEGIN-CALLER\r\n"
      "BEGIN-CALLER-77\r\n   NAME [ONE]\r\nEND-CALLER\r\n\r\n"
      "; between blocks\r\n   NAME [STRAY]\r\n"
      "begin-caller\r\n   NAME [TWO]\r\n  end-caller  \r\n"
      "   Begin-Caller-x and more\r\n   NAME [THREE]\r\nEND-CALLER\r\n");
  ASSERT_EQ(stored.size(), 3u);
  const char* names[] = {"ONE", "TWO", "THREE"};
  for (size_t i = 0; i < 3; ++i) {
    // The numbers run 1, 2, 3 although the first begin line says 77 and the others carry no
    // number.
    EXPECT_EQ(stored[i].number, static_cast<int32_t>(i + 1));
    EXPECT_EQ(TextAt(stored[i].bytes, 35), names[i]);
  }
}

TEST(ReadCallerList, OnlyTheExactEndLineEndsABlock) {
  // The end line with an X after it is passed over like an unknown line, so the block stays open
  // and SECURITY still reaches the same record.
  const std::vector<Stored> stored =
      ReadList("BEGIN-CALLER\r\n   NAME [A]\r\nEND-CALLER X\r\n   SECURITY [5]\r\nEND-CALLER\r\n");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(TextAt(stored[0].bytes, 35), "A");
  EXPECT_EQ(NumberAt(stored[0].bytes, kSecurity), 5);
}

TEST(ReadCallerList, BlockWithoutEndRunsIntoTheNext) {
  // A begin line inside an open block neither stores the record nor clears it: B replaces A, but
  // the 5 from before that line remains. The block marked 3 is therefore the second record, and
  // its SECURITY of 0 shows that a block begun after an end line starts afresh.
  const std::vector<Stored> stored = ReadList(
      "BEGIN-CALLER-1\r\n   NAME [A]\r\n   SECURITY [5]\r\n"
      "BEGIN-CALLER-2\r\n   NAME [B]\r\nEND-CALLER\r\n\r\n"
      "BEGIN-CALLER-3\r\n   NAME [C]\r\nEND-CALLER\r\n");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].number, 1);
  EXPECT_EQ(TextAt(stored[0].bytes, 35), "B");
  EXPECT_EQ(NumberAt(stored[0].bytes, kSecurity), 5);
  EXPECT_EQ(stored[1].number, 2);
  EXPECT_EQ(TextAt(stored[1].bytes, 35), "C");
  EXPECT_EQ(NumberAt(stored[1].bytes, kSecurity), 0);
}

TEST(ReadCallerList, TheLastLineOfTheFileIsNotHandledInsideABlock) {
  // In each case SECURITY is the last line the reader can get, whether the text just stops, ends
  // with CR LF or meets a Ctrl-Z, which also hides the end line behind it. The last literal is in
  // two pieces because E is a hexadecimal digit and would otherwise join the escape before it.
  for (const char* end : {"", "\r\n", "\r\n\x1a",
                          "\x1a"
                          "END-CALLER\r\n"}) {
    const std::vector<Stored> stored =
        ReadList(std::string("BEGIN-CALLER\r\n   NAME [A]\r\n   SECURITY [5]") + end);
    ASSERT_EQ(stored.size(), 1u) << "ending \"" << end << "\"";
    EXPECT_EQ(TextAt(stored[0].bytes, 35), "A");
    // The 5 on the last line is not taken over, yet the record is stored without an end line and
    // keeps the name read before.
    EXPECT_EQ(NumberAt(stored[0].bytes, kSecurity), 0) << "ending \"" << end << "\"";
  }
}

TEST(ReadCallerList, BeginLineAsTheVeryLastLine) {
  for (const char* end : {"", "\r\n"}) {
    // The last line does count when it begins a block: it gives a second record with nothing but
    // defaults, unlike a last tag line inside a block.
    const std::vector<Stored> stored =
        ReadList(Block({RawTagLine("NAME", "A")}) + "BEGIN-CALLER-2" + end);
    ASSERT_EQ(stored.size(), 2u) << "ending \"" << end << "\"";
    EXPECT_EQ(stored[1].number, 2);
    EXPECT_EQ(stored[1].bytes, DefaultCallerBytes());
  }
}

TEST(ReadCallerList, FilesWithoutBlocks) {
  EXPECT_TRUE(ReadList("").empty());
  EXPECT_TRUE(ReadList("\r\n\r\nNAME [X]\r\nEND-CALLER").empty());
  // One line far longer than the 16384 bytes TextFile reads at a time, with no carriage return, so
  // the end of the file is reached across several refills.
  EXPECT_TRUE(ReadList(std::string(100000, 'x')).empty());
  // Blanks push the begin line out of the 80 characters that count.
  EXPECT_TRUE(ReadList(std::string(70, ' ') + "BEGIN-CALLER-1\r\nEND-CALLER\r\n").empty());
}

// The screen and the list's close belong to the program that reads it.
TEST(ReadCallerList, WritesNothingOnTheConsole) {
  halbtest::ScratchFolder dir;
  // The console is attached to a file for this test, so anything the reader printed would be found
  // there.
  const int out = open(dir.File("OUT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  platform::ConsoleAttach(out, out, false, platform::kModeColour);
  ReadList(Block({"NAME [ANNA]"}));
  // Output still held in the console's buffer has to reach the file before it is read, or the
  // check could pass too early.
  platform::FlushConsole();
  EXPECT_EQ(dir.Read("OUT"), "");
  // Moves the console to other descriptors before this one is closed, so that it does not keep a
  // closed one for tests that run later in the same process.
  platform::ConsoleAttach(open("/dev/null", O_WRONLY), open("/dev/null", O_RDONLY), false,
                          platform::kModeColour);
  close(out);
}

}  // namespace
