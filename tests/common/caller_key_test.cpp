// The six caller keys and their descriptors.
#include <gtest/gtest.h>

#include <string>

#include "common/caller_rec.h"

namespace {

// Checks the text that CallerKey builds from a caller record for key numbers 1 to 6, and the
// descriptor table that goes with them. Records start from NewCallerRec, so fields a test leaves
// alone hold the new caller's defaults, and WithName adds a name on top. Expected keys are written
// out literally, which makes the blanks and zeros in them part of the check.
CallerRec WithName(const std::string& name) {
  CallerRec rec;
  NewCallerRec(rec);
  rec.Name.Set(name);
  return rec;
}

TEST(CallerKey, KeyOneIsTheNameSurnameFirst) {
  // The name is split at its first blank, that blank is dropped, and the rest goes in front. "MARY
  // ANN JONES" therefore gives "ANN JONES" plus "MARY", and 25 blanks give 24.
  const std::pair<std::string, std::string> cases[] = {
      {"JOHN SMITH", "SMITHJOHN"},
      {"MARY ANN JONES", "ANN JONESMARY"},
      {"VAN DER BERG", "DER BERGVAN"},
      {"CHER", "CHER"},
      {"", ""},
      {std::string(25, ' '), std::string(24, ' ')},
      {"A B", "BA"},
      {" ANNA", "ANNA"},
      {"ANNA ", "ANNA"},
      {"ABCDEFGHIJKLMNOPQRSTUVW Y", "YABCDEFGHIJKLMNOPQRSTUVW"},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(CallerKey(WithName(name), 1), key) << name;
}

TEST(CallerKey, DefaultRecordHasTheBlankNameKey) {
  CallerRec rec;
  NewCallerRec(rec);
  EXPECT_EQ(CallerKey(rec, 1), std::string(24, ' '));
  EXPECT_EQ(CallerKey(rec, 2), "000000000000");
  EXPECT_EQ(CallerKey(rec, 3), std::string(18, ' '));
  EXPECT_EQ(CallerKey(rec, 4), "         0");
  EXPECT_EQ(CallerKey(rec, 5), "         0");
  EXPECT_EQ(CallerKey(rec, 6), "         0");
}

TEST(CallerKey, KeyTwoIsTheListDateInTwoDigitParts) {
  CallerRec rec;
  NewCallerRec(rec);
  rec.DateYear = 1993;
  rec.DateMonth = 7;
  rec.DateDay = 4;
  rec.DateHour = 9;
  rec.DateMin = 5;
  rec.DateSec = 0;
  rec.StoredYear = 2001;  // the stored date is not part of the key
  EXPECT_EQ(CallerKey(rec, 2), "19930704090500");
  // Two digits are a minimum, not a limit: 5 becomes "05", while 1993 and 65535 keep all their
  // digits, so the key's length varies.
  rec.DateYear = 5;
  EXPECT_EQ(CallerKey(rec, 2), "050704090500");
  rec.DateYear = rec.DateMonth = rec.DateDay = 65535;
  EXPECT_EQ(CallerKey(rec, 2), "655356553565535090500");
  rec.DateHour = rec.DateMin = rec.DateSec = 65535;
  std::string sixTimes;
  for (int i = 0; i < 6; ++i) sixTimes += "65535";
  EXPECT_EQ(CallerKey(rec, 2), sixTimes);
}

TEST(CallerKey, KeyThreeIsTheStateAsStored) {
  CallerRec a = WithName("A"), b = WithName("B");
  a.State.Set("  TEXAS ");
  b.State.Set("  TEXAS ");
  EXPECT_EQ(CallerKey(a, 3), "  TEXAS ");
  EXPECT_EQ(CallerKey(a, 3), CallerKey(b, 3));
}

TEST(CallerKey, CountKeysAreRightAlignedInTen) {
  CallerRec rec;
  NewCallerRec(rec);
  rec.Uploads = 42;
  rec.Downloads = -1;
  rec.Logons = -32768;
  EXPECT_EQ(CallerKey(rec, 4), "        42");
  EXPECT_EQ(CallerKey(rec, 5), "        -1");
  EXPECT_EQ(CallerKey(rec, 6), "    -32768");
  rec.Uploads = 32767;
  EXPECT_EQ(CallerKey(rec, 4), "     32767");
}

TEST(CallerKey, OtherKeyNumbersGiveTheEmptyText) {
  const CallerRec rec = WithName("JOHN SMITH");
  for (int16_t k : {0, 7, -1, 100}) EXPECT_EQ(CallerKey(rec, k), "") << k;
}

TEST(CallerKey, Descriptors) {
  const CallerKeyDesc expected[6] = {{25, 0}, {20, 1}, {18, 1}, {10, 1}, {10, 1}, {10, 1}};
  for (int k = 0; k < 6; ++k) {
    // The table counts from 0 and CallerKey from 1, so entry 0 describes key 1, the one key that
    // refuses duplicates.
    EXPECT_EQ(CallerKeyDescs[k].KeyLength, expected[k].KeyLength) << "key " << k + 1;
    EXPECT_EQ(CallerKeyDescs[k].AllowDuplicates, expected[k].AllowDuplicates) << "key " << k + 1;
  }
}

}  // namespace
