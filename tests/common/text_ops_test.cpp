// Padding, trimming, upper-casing and the number-to-text forms.
#include "common/text_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "tests/platform/scratch_dir.h"

namespace {

struct PadCase {
  std::string text;
  size_t width;
  std::string expected;
};

// The width is a minimum: "ab" at 5 gains three blanks, while "abcdef" at 3 comes back whole.
TEST(PadRight, FillsButNeverCuts) {
  const PadCase cases[] = {{"ab", 5, "ab   "}, {"", 2, "  "},           {"", 0, ""},
                           {"abc", 3, "abc"},  {"abcdef", 3, "abcdef"}, {" a", 4, " a  "}};
  for (const PadCase& c : cases)
    EXPECT_EQ(PadRight(c.text, c.width), c.expected) << c.text << "/" << c.width;
}

// A blank is the space character alone, so tabs and line ends stay: " \na\r " loses just its two
// outer spaces.
TEST(TrimBlanks, RemovesOnlyOuterBlanks) {
  const std::pair<std::string, std::string> cases[] = {
      {"  a b  ", "a b"}, {"", ""}, {"    ", ""}, {"\ta\t", "\ta\t"}, {" \na\r ", "\na\r"}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(TrimBlanks(text), expected) << text;
}

TEST(UpperCase80, CapitalisesAToZOnlyAndCutsTo80) {
  EXPECT_EQ(UpperCase80("John Smith az"), "JOHN SMITH AZ");
  // "`" and "{" sit right beside "a" and "z"; bytes above 7Fh stay.
  EXPECT_EQ(UpperCase80("`{@[\x84\xe9\xff"), "`{@[\x84\xe9\xff");
  // The explicit length keeps the zero byte in the string; a plain literal would end at it and
  // test only "a".
  EXPECT_EQ(UpperCase80(std::string("a\0b", 3)), std::string("A\0B", 3));
  // Exactly 80 characters pass uncut with the last one converted; with "tail" added, the four
  // extra ones are dropped.
  const std::string line80 = std::string(79, 'q') + "z";
  EXPECT_EQ(UpperCase80(line80), std::string(79, 'Q') + "Z");
  EXPECT_EQ(UpperCase80(line80 + "tail"), std::string(79, 'Q') + "Z");
  EXPECT_EQ(UpperCase80(std::string(255, 'b')), std::string(80, 'B'));
}

TEST(UpperCaseText, SameConversionWithoutTheCut) {
  EXPECT_EQ(UpperCaseText(std::string(200, 'x') + "{"), std::string(200, 'X') + "{");
  EXPECT_EQ(UpperCaseText("Hello, World"), "HELLO, WORLD");
}

// The second argument is the least width, filled with blanks on the right. The sign counts too, so
// -32768 takes six characters and overruns width 5.
TEST(NumToText, LeftAlignedDecimal) {
  EXPECT_EQ(NumToText(0, 0), "0");
  EXPECT_EQ(NumToText(123, 0), "123");
  EXPECT_EQ(NumToText(-5, 5), "-5   ");
  EXPECT_EQ(NumToText(60, 5), "60   ");
  EXPECT_EQ(NumToText(0, 10), "0         ");
  EXPECT_EQ(NumToText(12345, 3), "12345");
  EXPECT_EQ(NumToText(-32768, 5), "-32768");
  EXPECT_EQ(NumToText(2147483647, 0), "2147483647");
  EXPECT_EQ(NumToText(-2147483648LL, 0), "-2147483648");
}

// Here the blanks go in front: -32768 has six characters, so width 10 leaves four blanks.
TEST(NumRight, RightAlignedDecimalNeverCut) {
  EXPECT_EQ(NumRight(42, 10), "        42");
  EXPECT_EQ(NumRight(0, 10), "         0");
  EXPECT_EQ(NumRight(-1, 10), "        -1");
  EXPECT_EQ(NumRight(-32768, 10), "    -32768");
  EXPECT_EQ(NumRight(123456, 3), "123456");
  EXPECT_EQ(NumRight(7, 0), "7");
}

TEST(TwoDigits, OneZeroBeforeASingleDigit) {
  const std::pair<uint16_t, std::string> cases[] = {{0, "00"},      {7, "07"},       {9, "09"},
                                                    {10, "10"},     {99, "99"},      {100, "100"},
                                                    {1993, "1993"}, {65535, "65535"}};
  for (const auto& [n, expected] : cases) EXPECT_EQ(TwoDigits(n), expected) << n;
}

// AskYesNo reads keys from the console input; here the console reads a file
// of keys and writes to a file as a redirected program would.
class AskYesNoTest : public ::testing::Test {
 protected:
  // Each call rewrites both files, so output_ holds the echo of this one question. The flush must
  // come before OUT is read, or output still held by the console would be missing from it.
  char Ask(const std::string& keys) {
    dir_.Write("KEYS", keys);
    const int in = open(dir_.File("KEYS").c_str(), O_RDONLY);
    const int out = open(dir_.File("OUT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    platform::ConsoleAttach(out, in, false, platform::kModeColour);
    const char answer = AskYesNo();
    platform::FlushConsole();
    output_ = dir_.Read("OUT");
    return answer;
  }
  halbtest::ScratchDir dir_;
  std::string output_;
};

// The return value is upper-cased but the echo is the key as typed: in "xq1 y" the first four keys
// leave no trace, then y gives 'Y' and "y" with two line ends.
TEST_F(AskYesNoTest, IgnoresOtherKeysAndEchoesTheAnswer) {
  EXPECT_EQ(Ask("xq1 y"), 'Y');
  EXPECT_EQ(output_, "y\n\n");
  EXPECT_EQ(Ask("N"), 'N');
  EXPECT_EQ(output_, "N\n\n");
  EXPECT_EQ(Ask("\ran"), 'N');
  EXPECT_EQ(output_, "n\n\n");
}

// None of a, b and c is an answer, so the keys run out; the question must then end with No rather
// than wait for more.
TEST_F(AskYesNoTest, EndOfInputAnswersNo) {
  EXPECT_EQ(Ask("abc"), 'N');
}

}  // namespace
