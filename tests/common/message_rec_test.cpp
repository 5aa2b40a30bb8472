/*
 * Checks the fixed byte image of a message record and the functions that clear it, stamp it and
 * build its keys. Most tests start from a cleared record, set a few fields and compare the key
 * text or the raw bytes. The clear and stamp tests start from a record filled with one non-zero
 * byte instead, so that a byte wrongly left alone or wrongly written shows. No state passes from
 * one test to the next.
 */
#include "common/message_rec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "platform/clock.h"

namespace {

const uint8_t* Bytes(const MessageRec& rec) {
  return reinterpret_cast<const uint8_t*>(&rec);
}

MessageRec Filled(uint8_t byte) {
  MessageRec rec;
  std::memset(&rec, byte, sizeof rec);
  return rec;
}

TEST(MessageRec, ClearSetsEveryByteToZero) {
  MessageRec rec = Filled(0xAA);
  ClearMessageRec(rec);
  for (int i = 0; i < MessageRecSize; ++i) ASSERT_EQ(Bytes(rec)[i], 0) << "byte " << i;
  EXPECT_EQ(MsgNbrKey(rec), "         0");
  EXPECT_EQ(DateKey(rec), "000000000000");
}

// The host reads the record byte by byte: numbers little-endian, strings as
// a length byte and their characters, text line i at 145 + 81 * (i - 1).
TEST(MessageRec, FieldsLieAtTheirBytes) {
  MessageRec rec;
  ClearMessageRec(rec);
  rec.MsgNbr = 0x11223344;
  rec.ToName.Set("AB");
  rec.ConferLvl = -2;
  rec.Received.Set("R");
  rec.DateSec = 0x0102;
  rec.StoredSec = 0x0304;
  rec.TextLineCount = 25;
  rec.TextLines[0].Set("FIRST");
  rec.TextLines[24].Set("Z");
  const uint8_t* b = Bytes(rec);
  EXPECT_EQ(std::vector<uint8_t>(b + 4, b + 8), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(std::vector<uint8_t>(b + 8, b + 11), (std::vector<uint8_t>{2, 'A', 'B'}));
  EXPECT_EQ(std::vector<uint8_t>(b + 94, b + 96), (std::vector<uint8_t>{0xFE, 0xFF}));
  EXPECT_EQ(std::vector<uint8_t>(b + 98, b + 100), (std::vector<uint8_t>{1, 'R'}));
  EXPECT_EQ(std::vector<uint8_t>(b + 129, b + 131), (std::vector<uint8_t>{0x02, 0x01}));
  EXPECT_EQ(std::vector<uint8_t>(b + 141, b + 143), (std::vector<uint8_t>{0x04, 0x03}));
  EXPECT_EQ(std::vector<uint8_t>(b + 143, b + 145), (std::vector<uint8_t>{25, 0}));
  EXPECT_EQ(std::vector<uint8_t>(b + 145, b + 147), (std::vector<uint8_t>{5, 'F'}));
  EXPECT_EQ(std::vector<uint8_t>(b + 2089, b + 2091), (std::vector<uint8_t>{1, 'Z'}));
  EXPECT_EQ(2089 + 81, MessageRecSize);
}

TEST(MessageRec, MsgNbrKeyIsTheNumberRightAlignedInTen) {
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {0, "         0"},          {1, "         1"},
      {42, "        42"},         {-5, "        -5"},
      {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"},  // longer than 10: whole
  };
  for (const auto& [number, key] : cases) {
    MessageRec rec;
    ClearMessageRec(rec);
    rec.MsgNbr = number;
    EXPECT_EQ(MsgNbrKey(rec), key) << number;
    EXPECT_EQ(MessageKey(rec, 1), key) << number;
  }
}

TEST(MessageRec, DateKeyJoinsTheSixFieldsWithTwoDigitsEach) {
  struct Case {
    uint16_t year, month, day, hour, min, sec;
    std::string key;
  };
  // Two digits are a minimum width, not a limit: 5 gives "05", but 100 stays "100". Year 65535
  // makes 5 + 5 * 2 = 15 characters; month and day 100 in 1993 make 4 + 3 + 3 + 6 = 16.
  const std::vector<Case> cases = {
      {1993, 5, 7, 13, 45, 9, "19930507134509"},
      {93, 12, 31, 0, 0, 0, "931231000000"},
      {0, 0, 0, 0, 0, 0, "000000000000"},
      {65535, 1, 1, 0, 0, 0, "655350101000000"},  // still fits key 2's 15
      // Longer than key 2 allows: built whole, for the engine to refuse.
      {1993, 100, 100, 0, 0, 0, "1993100100000000"},
      {65535, 65535, 65535, 65535, 65535, 65535, "655356553565535655356553565535"},
  };
  for (const Case& c : cases) {
    MessageRec rec;
    ClearMessageRec(rec);
    rec.DateYear = c.year;
    rec.DateMonth = c.month;
    rec.DateDay = c.day;
    rec.DateHour = c.hour;
    rec.DateMin = c.min;
    rec.DateSec = c.sec;
    EXPECT_EQ(DateKey(rec), c.key);
    EXPECT_EQ(MessageKey(rec, 2), c.key);
  }
}

TEST(MessageRec, OtherKeyNumbersGiveTheEmptyKey) {
  MessageRec rec;
  ClearMessageRec(rec);
  // With these values key 1 would be "         7" and key 2 "19930000000000", so falling back to
  // either of them fails the test.
  rec.MsgNbr = 7;
  rec.DateYear = 1993;
  for (int16_t key : {0, 3, -1, 100}) EXPECT_EQ(MessageKey(rec, key), "") << key;
}

// Year comes first and second last, because tuples compare from left to right and so order two
// moments by time.
std::tuple<int, int, int, int, int, int> AsTuple(const platform::DateTime& t) {
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

TEST(MessageRec, StampWritesTheClockAndNothingElse) {
  MessageRec rec = Filled(0x5A);
  const MessageRec before = rec;
  // The clock is read on both sides of the stamp, so the test also holds when a second, or even a
  // year, turns over in between.
  platform::DateTime earliest = platform::Now();
  StampMessageRec(rec);
  platform::DateTime latest = platform::Now();

  // The bytes from the start of StoredYear to the end of StoredSec may change; each byte outside
  // that range must equal the copy taken before.
  const size_t first = offsetof(MessageRec, StoredYear);
  const size_t last = offsetof(MessageRec, StoredSec) + sizeof rec.StoredSec;
  for (size_t i = 0; i < sizeof rec; ++i) {
    if (i >= first && i < last) continue;
    ASSERT_EQ(Bytes(rec)[i], Bytes(before)[i]) << "byte " << i;
  }
  auto stamp = std::make_tuple(int{rec.StoredYear}, int{rec.StoredMonth}, int{rec.StoredDay},
                               int{rec.StoredHour}, int{rec.StoredMin}, int{rec.StoredSec});
  EXPECT_LE(AsTuple(earliest), stamp);
  EXPECT_LE(stamp, AsTuple(latest));
  EXPECT_GE(int{rec.StoredYear}, 1980);  // the full year, not two digits
}

}  // namespace
