// Blocks written by WriteCallerBlock and read back by ReadCallerList.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/caller_list_reader.h"
#include "common/caller_list_writer.h"
#include "platform/text_file.h"
#include "tests/common/caller_bytes.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "text/text_ops.h"

namespace {

using halbtest::DefaultCallerBytes;
using halbtest::PutLittleEndian;
using halbtest::PutText;
using Bytes = std::vector<uint8_t>;

// Writes caller values to a scratch list with WriteCallerBlock, reads the list back with
// ReadCallerList, and compares the resulting records byte for byte with images built by hand.
// Values travel as an array of texts in the order of the list's tags, so an index such as 15 means
// SECURITY throughout. RoundTrip does both passes and checks that the records are numbered from 1
// without gaps; the tests check how many there are.
std::vector<Bytes> RoundTrip(const std::vector<CallerValues>& blocks) {
  halbtest::ScratchFolder dir;
  {
    // The inner scope and the Close finish the file before it is opened again for reading, so the
    // reader meets the complete list.
    platform::TextFile out;
    EXPECT_EQ(out.Create(dir.File("CALLERS.LST")), 0);
    for (size_t i = 0; i < blocks.size(); ++i)
      WriteCallerBlock(out, static_cast<int32_t>(i + 1), blocks[i]);
    out.Close();
  }
  platform::TextFile in;
  EXPECT_EQ(in.OpenRead(dir.File("CALLERS.LST")), 0);
  std::vector<Bytes> records;
  std::vector<int32_t> numbers;
  ReadCallerList(in, [&](CallerRec& rec, int32_t number) {
    records.push_back(halbtest::BytesOf(rec));
    numbers.push_back(number);
  });
  for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int32_t>(i + 1));
  return records;
}

// What the configuration exporter writes for one entry.
CallerValues ExportedEntry(const std::string& name, const std::string& password, bool ansi,
                           int security, const std::string& phone, int timeLimit) {
  CallerValues v;
  v.fill("");
  v[0] = name;
  // These are the four show flags and EXPERT. The "N" of a show flag loads as a hide flag of 1,
  // which is already the new caller's value.
  for (int flag : {7, 9, 11, 13, 25}) v[flag] = "N";
  v[12] = phone;
  v[14] = password;
  v[15] = NumToText(security, 5);
  v[16] = NumToText(timeLimit, 5);
  // Fills the remaining numbers with zeros, leaving out ANSI and EXPERT at 24 and 25, which hold
  // letters. The width is 10 for LASTMSGREAD, USERFLAG, the date parts and KEY, and 5 for the
  // others, matching the tags' written widths.
  for (int i = 17; i <= 33; ++i)
    if (i != 24 && i != 25) v[i] = NumToText(0, i == 22 || i == 23 || i >= 27 ? 10 : 5);
  v[24] = ansi ? "Y" : "N";
  return v;
}

TEST(CallerListRoundTrip, ExportedEntriesLoadAsTheirCallers) {
  const std::vector<Bytes> records =
      RoundTrip({ExportedEntry("ANNA", "SECRET", true, 10, "555-1234", 60),
                 ExportedEntry("John Smith", "", false, -5, "", 45)});
  ASSERT_EQ(records.size(), 2u);

  Bytes anna = DefaultCallerBytes();
  PutText(anna, 35, 25, "ANNA");
  // The number goes to the data phone alone. The work phone is blank and copies the home phone,
  // which is blank as well, so both stay at the default.
  PutText(anna, 217, 25, "555-1234");
  PutText(anna, 244, 12, "SECRET");
  PutLittleEndian(anna, 257, 2, 10);
  PutLittleEndian(anna, 261, 2, 60);
  anna[259] = 1;
  EXPECT_EQ(records[0], anna);

  // Blank values are written in full width and load as blanks; the blank
  // work and data phones become copies of the blank home phone.
  Bytes john = DefaultCallerBytes();
  PutText(john, 35, 25, "JOHN SMITH");
  PutText(john, 244, 12, "            ");
  PutLittleEndian(john, 257, 2, -5);
  PutLittleEndian(john, 261, 2, 45);
  EXPECT_EQ(records[1], john);
}

TEST(CallerListRoundTrip, EveryFieldSurvives) {
  CallerValues v = {"Mary Ann Jones",
                    "Widgets",
                    "1 Main St",
                    "Paris",
                    "Ile de France",
                    "75001",
                    "France",
                    "Y",
                    "555-0100",
                    "N",
                    "555-0101",
                    "Y",
                    "555-0102",
                    "N",
                    "pass",
                    "32767",
                    "-32768",
                    "1",
                    "2",
                    "3",
                    "4",
                    "5",
                    "2147483647",
                    "-1",
                    "N",
                    "Y",
                    "6",
                    "65535",
                    "12",
                    "31",
                    "23",
                    "59",
                    "0",
                    "-214748364"};
  const std::vector<Bytes> records = RoundTrip({v});
  ASSERT_EQ(records.size(), 1u);
  // Values that equal the new caller's default have no line of their own below: "N" for the home
  // and data phone flags and for ANSI, and 0 for DATESEC. They are still checked, because the
  // whole image is compared.
  Bytes expected = DefaultCallerBytes();
  PutText(expected, 35, 25, "MARY ANN JONES");
  PutText(expected, 4, 30, "WIDGETS");
  PutText(expected, 61, 25, "1 MAIN ST");
  PutText(expected, 99, 25, "PARIS");
  PutText(expected, 125, 18, "ILE DE FRANCE");
  PutText(expected, 87, 10, "75001");
  PutText(expected, 144, 18, "FRANCE");
  expected[98] = 0;
  PutText(expected, 163, 25, "555-0100");
  PutText(expected, 190, 25, "555-0101");
  expected[216] = 0;
  PutText(expected, 217, 25, "555-0102");
  PutText(expected, 244, 12, "PASS");
  PutLittleEndian(expected, 257, 2, 32767);
  // The refused value becomes the ALLOWEDMINS default of 60, which differs from both 0 and a
  // number cut to five characters.
  PutLittleEndian(expected, 261, 2, 60);  // "-32768" has six characters: unreadable
  PutLittleEndian(expected, 263, 2, 1);
  PutLittleEndian(expected, 265, 2, 2);
  PutLittleEndian(expected, 267, 2, 3);
  PutLittleEndian(expected, 269, 2, 4);
  PutLittleEndian(expected, 279, 2, 5);
  PutLittleEndian(expected, 271, 4, 2147483647);
  PutLittleEndian(expected, 275, 4, -1);
  expected[260] = 1;
  PutLittleEndian(expected, 281, 2, 6);
  PutLittleEndian(expected, 283, 2, 65535);
  PutLittleEndian(expected, 285, 2, 12);
  PutLittleEndian(expected, 287, 2, 31);
  PutLittleEndian(expected, 289, 2, 23);
  PutLittleEndian(expected, 291, 2, 59);
  // With its sign this value has exactly ten characters, the full width of KEY. One more digit
  // would make it unreadable and load as 0.
  PutLittleEndian(expected, 308, 4, -214748364);
  EXPECT_EQ(records[0], expected);
}

TEST(CallerListRoundTrip, OverlongValuesAreCutOnTheWayBack) {
  CallerValues v = ExportedEntry(std::string(30, 'n'), std::string(14, 'p'), false, 0, "", 60);
  const std::vector<Bytes> records = RoundTrip({v});
  ASSERT_EQ(records.size(), 1u);
  Bytes expected = DefaultCallerBytes();
  // Of 30 characters 25 remain for the name, and of 14 the password keeps 12, both in capitals.
  // The values fill their fields completely, so no blanks follow them.
  PutText(expected, 35, 25, std::string(25, 'N').c_str());
  PutText(expected, 244, 12, std::string(12, 'P').c_str());
  // SECURITY needs no such line: its written 0 is a readable number and loads as 0, not as the
  // default -1.
  PutLittleEndian(expected, 261, 2, 60);
  EXPECT_EQ(records[0], expected);
}

}  // namespace
