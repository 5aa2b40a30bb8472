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
using halbtest::Put;
using namespace halbtest::caller_field;
using halbtest::PutText;
using Bytes = std::vector<uint8_t>;

// Writes the blocks to a list in a scratch folder, reads it back and returns each record as raw
// bytes, so a comparison also covers bytes that no field check would look at. GoogleTest allows
// ASSERT only in functions returning void, so a failed open here is reported without stopping the
// run; the callers therefore ASSERT the record count before they index the result.
std::vector<Bytes> RoundTrip(const std::vector<CallerValues>& blocks) {
  halbtest::ScratchFolder dir;
  {
    platform::TextFile out;
    EXPECT_EQ(out.Create(dir.File("CALLERS.LST")), 0);
    for (size_t i = 0; i < blocks.size(); ++i)
      WriteCallerBlock(out, static_cast<int32_t>(i + 1), blocks[i]);
    // The list is closed before it is opened again, so the reader starts on a finished file.
    out.Close();
  }
  platform::TextFile in;
  EXPECT_EQ(in.OpenRead(dir.File("CALLERS.LST")), 0);
  std::vector<Bytes> records;
  std::vector<int32_t> numbers;
  ReadCallerList(in, [&](CallerRec& rec, int32_t number) {
    // The reader hands over a reference, so the bytes are copied out during the call and do not
    // depend on what happens to the record afterwards.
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
  // Indexes count the list's tags from 0: 7, 9, 11 and 13 are the four SHOW flags, 25 is EXPERT.
  for (int flag : {7, 9, 11, 13, 25}) v[flag] = "N";
  v[12] = phone;
  v[14] = password;
  v[15] = NumToText(security, 5);
  v[16] = NumToText(timeLimit, 5);
  // Indexes 17 to 33 hold numbers, except the ANSI and EXPERT flags at 24 and 25. The widths
  // follow the tags: 10 for LASTMSGREAD (22), USERFLAG (23) and everything from DATEYEAR (27) on,
  // 5 for the others, such as PROTOCOL (26).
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

  // The expectation starts from a new caller and changes only what the entry sets, so the entry's
  // zeros and N flags must load as the defaults.
  Bytes anna = DefaultCallerBytes();
  PutText(anna, kName, "ANNA");
  PutText(anna, kDataPhone, "555-1234");
  PutText(anna, kPassword, "SECRET");
  Put(anna, kSecurity, 10);
  Put(anna, kAllowedMins, 60);
  Put(anna, kAnsi, 1);
  EXPECT_EQ(records[0], anna);

  // Blank values are written in full width and load as blanks; the blank
  // work and data phones become copies of the blank home phone.
  Bytes john = DefaultCallerBytes();
  PutText(john, kName, "JOHN SMITH");
  PutText(john, kPassword, "            ");
  Put(john, kSecurity, -5);
  Put(john, kAllowedMins, 45);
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
  Bytes expected = DefaultCallerBytes();
  PutText(expected, kName, "MARY ANN JONES");
  PutText(expected, kBusiness, "WIDGETS");
  PutText(expected, kAddress, "1 MAIN ST");
  PutText(expected, kCity, "PARIS");
  PutText(expected, kState, "ILE DE FRANCE");
  PutText(expected, kZip, "75001");
  PutText(expected, kCountry, "FRANCE");
  // The list says show where the record says hide, so Y at SHOWADDRESS becomes 0. The N of the
  // home and data phones has to match the default and gets no line here.
  Put(expected, kHideAddress, 0);
  PutText(expected, kHomePhone, "555-0100");
  PutText(expected, kWorkPhone, "555-0101");
  Put(expected, kHideWorkPhone, 0);
  PutText(expected, kDataPhone, "555-0102");
  PutText(expected, kPassword, "PASS");
  Put(expected, kSecurity, 32767);
  Put(expected, kAllowedMins, 60);  // "-32768" has six characters: unreadable
  Put(expected, kUsedMins, 1);
  Put(expected, kUploads, 2);
  Put(expected, kDownloads, 3);
  Put(expected, kLogons, 4);
  Put(expected, kBadLogons, 5);
  Put(expected, kLastMsgRead, 2147483647);
  Put(expected, kUserFlag, -1);
  Put(expected, kExpert, 1);
  Put(expected, kProtocol, 6);
  Put(expected, kDateYear, 65535);
  Put(expected, kDateMonth, 12);
  Put(expected, kDateDay, 31);
  Put(expected, kDateHour, 23);
  Put(expected, kDateMinute, 59);
  // Ten characters with the sign, which just fills the width of KEY; -2147483648 would need
  // eleven.
  Put(expected, kKey, -214748364);
  EXPECT_EQ(records[0], expected);
}

// 30 letters come back as the 25 a name holds, and 14 as the 12 of a password, both in upper case.
TEST(CallerListRoundTrip, OverlongValuesAreCutOnTheWayBack) {
  CallerValues v = ExportedEntry(std::string(30, 'n'), std::string(14, 'p'), false, 0, "", 60);
  const std::vector<Bytes> records = RoundTrip({v});
  ASSERT_EQ(records.size(), 1u);
  Bytes expected = DefaultCallerBytes();
  PutText(expected, kName, std::string(25, 'N').c_str());
  PutText(expected, kPassword, std::string(12, 'P').c_str());
  Put(expected, kAllowedMins, 60);
  EXPECT_EQ(records[0], expected);
}

}  // namespace
