// The defaults of a new caller and the stored-date stamp; the byte layout
// is pinned by the static_asserts of the header.
#include "common/caller_rec.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "tests/common/caller_bytes.h"

namespace {

using halbtest::BytesOf;
using halbtest::DefaultCallerBytes;

TEST(NewCallerRec, SetsEveryByteToTheNewCallerDefaults) {
  CallerRec rec;
  // The fill pattern differs from the defaults, so a byte that NewCallerRec leaves unset shows up
  // in the comparison.
  std::memset(&rec, 0xAA, sizeof rec);
  NewCallerRec(rec);
  const std::vector<uint8_t> bytes = BytesOf(rec);
  EXPECT_EQ(bytes, DefaultCallerBytes());
  // A text field is a length byte followed by its characters: byte 4 holds 30, and bytes 5 to 34
  // are the 30 blanks.
  EXPECT_EQ(bytes[4], 30);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5, bytes.begin() + 35),
            std::vector<uint8_t>(30, ' '));
  EXPECT_EQ(bytes[98], 1);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 257, bytes.end()), std::vector<uint8_t>(55, 0));
}

// Set changes the length and the first four characters only; the blanks of the default stay behind
// them and count in the byte comparison.
TEST(NewCallerRec, AShorterValueLeavesBlanksBehindIt) {
  CallerRec rec;
  NewCallerRec(rec);
  rec.Name.Set("ANNA");
  std::vector<uint8_t> expected = DefaultCallerBytes();
  halbtest::PutText(expected, halbtest::caller_field::kName, "ANNA");
  EXPECT_EQ(BytesOf(rec), expected);
}

bool SameSecond(const platform::DateTime& a, const platform::DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

TEST(StampStored, WritesTheClockIntoTheStoredFieldsOnly) {
  CallerRec rec;
  std::memset(&rec, 0x5A, sizeof rec);
  const std::vector<uint8_t> before = BytesOf(rec);
  platform::DateTime start, end;
  CallerRec second;
  do {  // retry until the stamps did not straddle a change of second
    start = platform::Now();
    StampStored(rec);
    // The copy is already stamped, so a second stamp within the same second must leave it
    // identical.
    second = rec;
    StampStored(second);
    end = platform::Now();
  } while (!SameSecond(start, end));
  EXPECT_EQ(int{rec.StoredYear}, start.year);
  EXPECT_EQ(int{rec.StoredMonth}, start.month);
  EXPECT_EQ(int{rec.StoredDay}, start.day);
  EXPECT_EQ(int{rec.StoredHour}, start.hour);
  EXPECT_EQ(int{rec.StoredMin}, start.minute);
  EXPECT_EQ(int{rec.StoredSec}, start.second);
  EXPECT_GE(int{rec.StoredYear}, 1980);
  EXPECT_EQ(BytesOf(second), BytesOf(rec)) << "twice in one second gives the same values";
  const std::vector<uint8_t> after = BytesOf(rec);
  // Bytes 295 to 306 are the twelve that the six Stored fields occupy; every other byte of the 312
  // must keep its 0x5A.
  for (size_t i = 0; i < 312; ++i)
    if (i < 295 || i > 306) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i << " changed";
    }
}

}  // namespace
