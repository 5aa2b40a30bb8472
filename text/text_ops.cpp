/*
 * Converts between numbers and their text, and pads, trims and capitalises strings. The functions
 * share no state, so they can be called in any order. IntOrDefault and LongOrDefault first refuse
 * a text by its length, then hand it to ConvertNumber and turn a failure into the caller's
 * fallback. NumToText gets its padding from PadRight.
 */
#include "text/text_ops.h"

namespace {

constexpr size_t kUpperCaseCut = 80;
constexpr size_t kIntTextMax = 5;
constexpr size_t kLongTextMax = 10;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Unreadable when longer than `limit`, or exactly `limit` characters long
// and above `highest` in a character-by-character comparison.
bool TooLong(const std::string& text, size_t limit, const char* highest) {
  return text.size() > limit || (text.size() == limit && text > highest);
}

}  // namespace

std::string PadRight(const std::string& text, size_t width) {
  // The size test comes first because the subtraction is unsigned and would wrap for a text longer
  // than width.
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string TrimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string UpperCaseText(const std::string& text) {
  std::string result = text;
  for (char& c : result) c = Upper(c);
  return result;
}

std::string UpperCase80(const std::string& text) {
  return UpperCaseText(text.substr(0, kUpperCaseCut));
}

bool ConvertNumber(const std::string& text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  // Nothing is left after the blanks, the sign and the "$", so "", "-" and "$" are refused here
  // instead of reading as 0.
  if (i == text.size()) return false;
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = hex ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + digit;
    // Tested after each digit, so magnitude stays small enough for the next multiplication however
    // many digits follow. The negative limit is one higher, which lets -2147483648 through.
    if (magnitude > limit) return false;
  }
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

int16_t IntOrDefault(const std::string& text, int16_t fallback) {
  int32_t value = 0;
  if (TooLong(text, kIntTextMax, "32767") || !ConvertNumber(text, value)) return fallback;
  // Needed for hexadecimal: "$FFFF" has five characters and sorts below "32767", so TooLong lets
  // it pass, but its value is 65535.
  if (value < -32768 || value > 32767) return fallback;
  return static_cast<int16_t>(value);
}

int32_t LongOrDefault(const std::string& text, int32_t fallback) {
  int32_t value = 0;
  if (TooLong(text, kLongTextMax, "2147483647") || !ConvertNumber(text, value)) return fallback;
  return value;
}

std::string NumToText(int64_t n, size_t width) {
  return PadRight(std::to_string(n), width);
}

std::string NumRight(int64_t n, size_t width) {
  std::string digits = std::to_string(n);
  // The sign takes a column too: -42 in width 5 gets two blanks in front.
  return digits.size() >= width ? digits : std::string(width - digits.size(), ' ') + digits;
}

std::string TwoDigits(uint16_t n) {
  return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}
