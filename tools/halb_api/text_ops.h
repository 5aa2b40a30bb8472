// The text operations HALB_API uses. It links no other subsystem, so it
// keeps its own copies of them.
#pragma once

#include <cstdint>
#include <string>

namespace halb_api {

// Every character "a" to "z" becomes its capital; nothing else changes.
std::string UpperCaseText(const std::string& text);

// `text` without its leading and trailing blanks (character 32 only).
std::string TrimBlanks(const std::string& text);

// The number conversion: leading blanks, an optional "+" or "-", then
// decimal digits or "$" and hexadecimal digits in either case, nothing after
// them, and a value that fits a signed 32-bit integer. False when the text
// is not such a number; `value` is then unchanged.
bool ConvertNumber(const std::string& text, int32_t& value);

// The value of `word` when it is a number of 0 to 255, else 0.
uint8_t NumberOrZero(const std::string& word);

}  // namespace halb_api
