// Padding, trimming, upper-casing and the number-to-text forms.
#include "text/text_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// `width` is a minimum: a text that is already as long or longer is expected back whole.
struct PadCase {
  std::string text;
  size_t width;
  std::string expected;
};

TEST(PadRight, FillsButNeverCuts) {
  const PadCase cases[] = {{"ab", 5, "ab   "}, {"", 2, "  "},           {"", 0, ""},
                           {"abc", 3, "abc"},  {"abcdef", 3, "abcdef"}, {" a", 4, " a  "}};
  for (const PadCase& c : cases)
    EXPECT_EQ(PadRight(c.text, c.width), c.expected) << c.text << "/" << c.width;
}

TEST(TrimBlanks, RemovesOnlyOuterBlanks) {
  // Only the space counts as a blank. Tab, line feed and carriage return stay, and they also
  // shield what lies inside them: " \na\r " loses just its two outer spaces.
  const std::pair<std::string, std::string> cases[] = {
      {"  a b  ", "a b"}, {"", ""}, {"    ", ""}, {"\ta\t", "\ta\t"}, {" \na\r ", "\na\r"}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(TrimBlanks(text), expected) << text;
}

TEST(UpperCase80, CapitalisesAToZOnlyAndCutsTo80) {
  EXPECT_EQ(UpperCase80("John Smith az"), "JOHN SMITH AZ");
  // "`" and "{" sit right beside "a" and "z"; bytes above 7Fh stay.
  EXPECT_EQ(UpperCase80("`{@[\x84\xe9\xff"), "`{@[\x84\xe9\xff");
  // The explicit length of 3 keeps the zero byte and the "b" behind it in the text; the bare
  // literal would end after "a" and prove nothing.
  EXPECT_EQ(UpperCase80(std::string("a\0b", 3)), std::string("A\0B", 3));
  // The "z" is the 80th character, the last one kept, so an early stop by one shows here and a
  // late one shows with "tail" added.
  const std::string line80 = std::string(79, 'q') + "z";
  EXPECT_EQ(UpperCase80(line80), std::string(79, 'Q') + "Z");
  EXPECT_EQ(UpperCase80(line80 + "tail"), std::string(79, 'Q') + "Z");
  EXPECT_EQ(UpperCase80(std::string(255, 'b')), std::string(80, 'B'));
}

TEST(UpperCaseText, SameConversionWithoutTheCut) {
  EXPECT_EQ(UpperCaseText(std::string(200, 'x') + "{"), std::string(200, 'X') + "{");
  EXPECT_EQ(UpperCaseText("Hello, World"), "HELLO, WORLD");
}

// The second argument is a minimum width, filled with blanks on the right: -32768 needs six
// characters and overruns a width of 5 uncut.
TEST(NumToText, LeftAlignedDecimal) {
  EXPECT_EQ(NumToText(0, 0), "0");
  EXPECT_EQ(NumToText(123, 0), "123");
  EXPECT_EQ(NumToText(-5, 5), "-5   ");
  EXPECT_EQ(NumToText(60, 5), "60   ");
  EXPECT_EQ(NumToText(0, 10), "0         ");
  EXPECT_EQ(NumToText(12345, 3), "12345");
  EXPECT_EQ(NumToText(-32768, 5), "-32768");
  EXPECT_EQ(NumToText(2147483647, 0), "2147483647");
  // The LL suffix makes the literal 64 bits wide before the minus is applied, as 2147483648 alone
  // does not fit a 32-bit int.
  EXPECT_EQ(NumToText(-2147483648LL, 0), "-2147483648");
}

TEST(NumRight, RightAlignedDecimalNeverCut) {
  EXPECT_EQ(NumRight(42, 10), "        42");
  EXPECT_EQ(NumRight(0, 10), "         0");
  EXPECT_EQ(NumRight(-1, 10), "        -1");
  EXPECT_EQ(NumRight(-32768, 10), "    -32768");
  EXPECT_EQ(NumRight(123456, 3), "123456");
  EXPECT_EQ(NumRight(7, 0), "7");
}

// Numbers above 99 keep all their digits, up to 65535, the largest uint16_t.
TEST(TwoDigits, OneZeroBeforeASingleDigit) {
  const std::pair<uint16_t, std::string> cases[] = {{0, "00"},      {7, "07"},       {9, "09"},
                                                    {10, "10"},     {99, "99"},      {100, "100"},
                                                    {1993, "1993"}, {65535, "65535"}};
  for (const auto& [n, expected] : cases) EXPECT_EQ(TwoDigits(n), expected) << n;
}

}  // namespace
