// The caller record's byte layout, the defaults of a new caller and the
// stored-date stamp.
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

struct FieldAt {
  const char* name;
  size_t offset, expectedOffset, size, expectedSize;
};
#define FIELD(f, off, sz)                                     \
  FieldAt {                                                   \
#f, offsetof(CallerRec, f), off, sizeof(CallerRec::f), sz \
  }

TEST(CallerRecLayout, EveryFieldAtItsOffset) {
  EXPECT_EQ(sizeof(CallerRec), 312u);
  const FieldAt fields[] = {
      FIELD(RecStatus, 0, 4),       FIELD(Business, 4, 31),       FIELD(Name, 35, 26),
      FIELD(Address, 61, 26),       FIELD(Zip, 87, 11),           FIELD(HideAddress, 98, 1),
      FIELD(City, 99, 26),          FIELD(State, 125, 19),        FIELD(Country, 144, 19),
      FIELD(HomePhone, 163, 26),    FIELD(HideHomePhone, 189, 1), FIELD(WorkPhone, 190, 26),
      FIELD(HideWorkPhone, 216, 1), FIELD(DataPhone, 217, 26),    FIELD(HideDataPhone, 243, 1),
      FIELD(Password, 244, 13),     FIELD(Security, 257, 2),      FIELD(Ansi, 259, 1),
      FIELD(Expert, 260, 1),        FIELD(AllowedMins, 261, 2),   FIELD(UsedMins, 263, 2),
      FIELD(Uploads, 265, 2),       FIELD(Downloads, 267, 2),     FIELD(Logons, 269, 2),
      FIELD(LastMsgRead, 271, 4),   FIELD(UserFlag, 275, 4),      FIELD(BadLogons, 279, 2),
      FIELD(Protocol, 281, 2),      FIELD(DateYear, 283, 2),      FIELD(DateMonth, 285, 2),
      FIELD(DateDay, 287, 2),       FIELD(DateHour, 289, 2),      FIELD(DateMin, 291, 2),
      FIELD(DateSec, 293, 2),       FIELD(StoredYear, 295, 2),    FIELD(StoredMonth, 297, 2),
      FIELD(StoredDay, 299, 2),     FIELD(StoredHour, 301, 2),    FIELD(StoredMin, 303, 2),
      FIELD(StoredSec, 305, 2),     FIELD(Spare, 307, 1),         FIELD(Key, 308, 4),
  };
  for (const FieldAt& f : fields) {
    EXPECT_EQ(f.offset, f.expectedOffset) << f.name;
    EXPECT_EQ(f.size, f.expectedSize) << f.name;
  }
}

TEST(CallerRecLayout, NumbersAreLittleEndianTwosComplement) {
  CallerRec rec;
  std::memset(&rec, 0, sizeof rec);
  rec.Security = -2;
  rec.Key = 0x01020304;
  rec.DateYear = 1993;
  rec.UserFlag = -1;
  std::vector<uint8_t> expected(312, 0);
  halbtest::PutLittleEndian(expected, 257, 2, -2);
  halbtest::PutLittleEndian(expected, 308, 4, 0x01020304);
  halbtest::PutLittleEndian(expected, 283, 2, 1993);
  halbtest::PutLittleEndian(expected, 275, 4, -1);
  EXPECT_EQ(BytesOf(rec), expected);
}

TEST(NewCallerRec, SetsEveryByteToTheNewCallerDefaults) {
  CallerRec rec;
  std::memset(&rec, 0xAA, sizeof rec);
  NewCallerRec(rec);
  const std::vector<uint8_t> bytes = BytesOf(rec);
  EXPECT_EQ(bytes, DefaultCallerBytes());
  EXPECT_EQ(bytes[4], 30);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5, bytes.begin() + 35),
            std::vector<uint8_t>(30, ' '));
  EXPECT_EQ(bytes[98], 1);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 257, bytes.end()), std::vector<uint8_t>(55, 0));
}

TEST(NewCallerRec, AShorterValueLeavesBlanksBehindIt) {
  CallerRec rec;
  NewCallerRec(rec);
  rec.Name.Set("ANNA");
  std::vector<uint8_t> expected = DefaultCallerBytes();
  halbtest::PutText(expected, 35, 25, "ANNA");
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
    second = rec;
    StampStored(second);
    end = platform::Now();
  } while (!SameSecond(start, end));
  EXPECT_EQ(rec.StoredYear, start.year);
  EXPECT_EQ(rec.StoredMonth, start.month);
  EXPECT_EQ(rec.StoredDay, start.day);
  EXPECT_EQ(rec.StoredHour, start.hour);
  EXPECT_EQ(rec.StoredMin, start.minute);
  EXPECT_EQ(rec.StoredSec, start.second);
  EXPECT_GE(rec.StoredYear, 1980);
  EXPECT_EQ(BytesOf(second), BytesOf(rec)) << "twice in one second gives the same values";
  const std::vector<uint8_t> after = BytesOf(rec);
  for (size_t i = 0; i < 312; ++i)
    if (i < 295 || i > 306) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i << " changed";
    }
}

}  // namespace
