// The number conversion and its 16-bit and 32-bit forms with their
// length and character-order limits.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "text/text_ops.h"

namespace {

// The case's index and the letters and digits of its text.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  // The index keeps the names apart, since gtest rejects two equal names in one suite: "+7" and
  // "-7" both shrink to "7" but become "n4_7" and "n5_7". A text with no letters or digits still
  // gets a name, as "" becomes "n15_".
  std::string name = "n" + std::to_string(info.index) + "_";
  // Signs, blanks, "$" and the zero byte are dropped because gtest takes only letters, digits and
  // underscores here. The cast matters for bytes above 7Fh, where a negative char would be outside
  // what isalnum accepts.
  for (char c : info.param.text)
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name;
}

// `value` counts only when `readable` is true; the 0 in the unreadable rows is filler that is not
// compared.
struct ConvertCase {
  std::string text;
  bool readable;
  int32_t value;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the case
// type. Without it a failure would show the struct as raw bytes.
void PrintTo(const ConvertCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class ConvertNumberTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertNumberTest, ReadsOnlyTheDocumentedForms) {
  const ConvertCase& c = GetParam();
  // No case expects 12345, so a conversion that reports success without storing a result fails the
  // comparison below.
  int32_t value = 12345;
  EXPECT_EQ(ConvertNumber(c.text, value), c.readable) << "\"" << c.text << "\"";
  // What a failed conversion leaves in `value` is deliberately not pinned down here.
  if (c.readable) {
    EXPECT_EQ(value, c.value) << "\"" << c.text << "\"";
  }
}

// The limits come in pairs: 2147483647 is read and 2147483648 is not, -2147483648 is read and
// -2147483649 is not. Hexadecimal does not wrap, so "$FFFFFFFF" is unreadable rather than -1.
// Blanks may lead but not follow or split the number, and a tab is no blank. The "5\0" case passes
// its length of 2, as the literal alone would end at the zero byte and read as 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertNumberTest,
    ::testing::Values(
        ConvertCase{"0", true, 0}, ConvertCase{"123", true, 123}, ConvertCase{"007", true, 7},
        ConvertCase{"   42", true, 42}, ConvertCase{"+7", true, 7}, ConvertCase{"-7", true, -7},
        ConvertCase{"  -7", true, -7}, ConvertCase{"$1F", true, 31}, ConvertCase{"$1f", true, 31},
        ConvertCase{"$0C", true, 12}, ConvertCase{"-$10", true, -16},
        ConvertCase{"+$ff", true, 255}, ConvertCase{" $7FFFFFFF", true, 2147483647},
        ConvertCase{"2147483647", true, 2147483647}, ConvertCase{"-2147483648", true, INT32_MIN},
        // unreadable
        ConvertCase{"", false, 0}, ConvertCase{"    ", false, 0}, ConvertCase{"+", false, 0},
        ConvertCase{"-", false, 0}, ConvertCase{"  -", false, 0}, ConvertCase{"$", false, 0},
        ConvertCase{"-$", false, 0}, ConvertCase{"12 ", false, 0}, ConvertCase{"1 2", false, 0},
        ConvertCase{"- 5", false, 0}, ConvertCase{"+-5", false, 0}, ConvertCase{"5-", false, 0},
        ConvertCase{"abc", false, 0}, ConvertCase{"12abc", false, 0}, ConvertCase{"0x10", false, 0},
        ConvertCase{"$G", false, 0}, ConvertCase{"1.5", false, 0}, ConvertCase{"\t5", false, 0},
        ConvertCase{std::string("5\0", 2), false, 0}, ConvertCase{"2147483648", false, 0},
        ConvertCase{"-2147483649", false, 0}, ConvertCase{"$FFFFFFFF", false, 0},
        ConvertCase{"99999999999999999999999", false, 0},
        ConvertCase{"$FFFFFFFFFFFFFFFFFFFF", false, 0}),
    CaseName<ConvertCase>);

// Both the 16-bit and the 32-bit suite below take their cases in this form.
struct DefaultCase {
  std::string text;
  int32_t expected;  // the fallback is 99 in every case
};
// No readable case may have 99 as its result, or a wrongly returned fallback would go unnoticed.
constexpr int32_t kFallback = 99;

void PrintTo(const DefaultCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

// gtest ties a list of cases to its fixture class, so the two functions need a class each although
// they share DefaultCase.
class IntOrDefaultTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(IntOrDefaultTest, SixteenBitRules) {
  EXPECT_EQ(IntOrDefault(GetParam().text, kFallback), GetParam().expected)
      << "\"" << GetParam().text << "\"";
}

// The length counts the raw text, with blanks, sign and "$": "  123" has 5 characters and gives
// 123, "   123" has 6 and gives the fallback, and so does "-32768" although it fits 16 bits.
// "$8000" passes the character comparison, as "$" sorts before "3", and fails only because its
// value is 32768.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntOrDefaultTest,
    ::testing::Values(DefaultCase{"9", 9}, DefaultCase{"0", 0}, DefaultCase{"-5", -5},
                      DefaultCase{"32767", 32767}, DefaultCase{"32766", 32766},
                      DefaultCase{"-1234", -1234}, DefaultCase{"+9999", 9999},
                      DefaultCase{"  123", 123}, DefaultCase{"0999", 999},
                      DefaultCase{"$7FFF", 32767}, DefaultCase{"-$7FF", -2047},
                      DefaultCase{"$0C", 12},
                      // more than 5 characters
                      DefaultCase{"-32768", kFallback}, DefaultCase{"   123", kFallback},
                      DefaultCase{"000001", kFallback}, DefaultCase{"-$8000", kFallback},
                      // exactly 5 and above "32767" character by character
                      DefaultCase{"32768", kFallback}, DefaultCase{"40000", kFallback},
                      DefaultCase{"70000", kFallback}, DefaultCase{"99999", kFallback},
                      // fits the 5 characters but not 16 bits
                      DefaultCase{"$8000", kFallback}, DefaultCase{"$FFFF", kFallback},
                      // not a number
                      DefaultCase{"", kFallback}, DefaultCase{"     ", kFallback},
                      DefaultCase{"-", kFallback}, DefaultCase{"abc", kFallback},
                      DefaultCase{"45;x", kFallback}, DefaultCase{"5 ", kFallback}),
    CaseName<DefaultCase>);

// Fallbacks of -1 and 0 come back unchanged too, so a caller can't tell them from a text that held
// that number.
TEST(IntOrDefault, TheFallbackIsReturnedAsGiven) {
  EXPECT_EQ(IntOrDefault("abc", -1), -1);
  EXPECT_EQ(IntOrDefault("abc", 60), 60);
  EXPECT_EQ(IntOrDefault("", 0), 0);
}

class LongOrDefaultTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(LongOrDefaultTest, ThirtyTwoBitRules) {
  EXPECT_EQ(LongOrDefault(GetParam().text, kFallback), GetParam().expected)
      << "\"" << GetParam().text << "\"";
}

// The same rules with 10 characters: "0000000001" gives 1, while one more zero gives the fallback.
// "-2147483648" has 11 characters and falls back although ConvertNumber reads it. "$80000000" has
// only 9, so it is its value, 2147483648, that rules it out.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongOrDefaultTest,
    ::testing::Values(DefaultCase{"0", 0}, DefaultCase{"70000", 70000}, DefaultCase{"-1", -1},
                      DefaultCase{"2147483647", 2147483647}, DefaultCase{"1999999999", 1999999999},
                      DefaultCase{"0000000001", 1}, DefaultCase{"  12345678", 12345678},
                      DefaultCase{"-999999999", -999999999}, DefaultCase{"$7FFFFFFF", 2147483647},
                      DefaultCase{"$0C", 12},
                      // more than 10 characters
                      DefaultCase{"-2147483648", kFallback}, DefaultCase{" 2147483647", kFallback},
                      DefaultCase{"00000000001", kFallback},
                      // exactly 10 and above "2147483647" character by character
                      DefaultCase{"2147483648", kFallback}, DefaultCase{"4000000000", kFallback},
                      DefaultCase{"9999999999", kFallback},
                      // does not fit 32 bits
                      DefaultCase{"$80000000", kFallback}, DefaultCase{"$FFFFFFFF", kFallback},
                      // not a number
                      DefaultCase{"", kFallback}, DefaultCase{"  ", kFallback},
                      DefaultCase{"+", kFallback}, DefaultCase{"1e3", kFallback}),
    CaseName<DefaultCase>);

}  // namespace
