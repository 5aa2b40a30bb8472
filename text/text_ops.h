// The text operations every program uses: padding, trimming, capitals
// and the conversions between numbers and their text. They depend on
// nothing, so that a program that links no other subsystem can use them.
#pragma once

#include <cstdint>
#include <string>

// text followed by blanks up to `width` characters; never cuts.
std::string PadRight(const std::string& text, size_t width);
// text without leading and trailing blanks (20h only).
std::string TrimBlanks(const std::string& text);
// "a" to "z" become capitals, cut to 80 characters.
std::string UpperCase80(const std::string& text);
// "a" to "z" become capitals, nothing cut.
std::string UpperCaseText(const std::string& text);

// The number conversion: leading blanks, an optional "+" or "-", then
// decimal digits or "$" and hexadecimal digits in either case, nothing after
// them, and a value that fits a signed 32-bit integer. False when the text
// is unreadable; `value` is then unchanged.
bool ConvertNumber(const std::string& text, int32_t& value);
// The 16-bit conversion, or `fallback` when the text is unreadable.
int16_t IntOrDefault(const std::string& text, int16_t fallback);
// The 32-bit conversion, or `fallback` when the text is unreadable.
int32_t LongOrDefault(const std::string& text, int32_t fallback);

// Decimal form of n, left-aligned to `width` (PadRight); width 0: bare.
std::string NumToText(int64_t n, size_t width);
// Decimal form of n, right-aligned in `width` columns; never cut.
std::string NumRight(int64_t n, size_t width);
// Decimal form of n with a "0" in front of a single digit.
std::string TwoDigits(uint16_t n);
