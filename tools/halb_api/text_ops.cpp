#include "tools/halb_api/text_ops.h"

namespace halb_api {

namespace {

constexpr int64_t kMaxMagnitude = int64_t{1} << 31;  // -2147483648 fits

int DigitValue(char c, int base) {
  int digit = -1;
  if (c >= '0' && c <= '9') digit = c - '0';
  if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
  return digit < base ? digit : -1;
}

// Reads the digits from `pos` to the end. False when there are none, when
// one is not a digit of `base`, or when the value outgrows 32 bits; the
// magnitude is capped so that no run of digits can wrap it.
bool ReadMagnitude(const std::string& text, size_t pos, int base, int64_t& magnitude) {
  if (pos >= text.size()) return false;
  magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = DigitValue(text[pos], base);
    if (digit < 0) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > kMaxMagnitude) return false;
  }
  return true;
}

}  // namespace

std::string UpperCaseText(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

bool ConvertNumber(const std::string& text, int32_t& value) {
  size_t pos = text.find_first_not_of(' ');
  if (pos == std::string::npos) return false;
  bool negative = false;
  if (text[pos] == '+' || text[pos] == '-') negative = text[pos++] == '-';
  int base = 10;
  if (pos < text.size() && text[pos] == '$') {
    base = 16;
    ++pos;
  }
  int64_t magnitude = 0;
  if (!ReadMagnitude(text, pos, base, magnitude)) return false;
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue >= kMaxMagnitude) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

uint8_t NumberOrZero(const std::string& word) {
  constexpr int32_t kByteMax = 255;
  int32_t value = 0;
  if (!ConvertNumber(word, value) || value < 0 || value > kByteMax) return 0;
  return static_cast<uint8_t>(value);
}

}  // namespace halb_api
