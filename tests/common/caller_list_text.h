// Caller list lines and blocks built from the list's written form, for
// fixtures and expected bytes; independent of the code under test.
#pragma once

#include <array>
#include <string>

namespace halbtest {

struct ListTag {
  const char* name;
  size_t width;
};

// The 34 tags in canonical order with their written widths.
constexpr std::array<ListTag, 34> kListTags = {{
    {"NAME", 25},       {"BUSINESS", 30},     {"ADDRESS", 25},     {"CITY", 25},
    {"STATE", 18},      {"ZIP", 10},          {"COUNTRY", 18},     {"SHOWADDRESS", 1},
    {"HOMEPHONE", 25},  {"SHOWHOMEPHONE", 1}, {"WORKPHONE", 25},   {"SHOWWORKPHONE", 1},
    {"DATAPHONE", 25},  {"SHOWDATAPHONE", 1}, {"PASSWORD", 12},    {"SECURITY", 5},
    {"ALLOWEDMINS", 5}, {"USEDMINS", 5},      {"UPLOADS", 5},      {"DOWNLOADS", 5},
    {"LOGONS", 5},      {"BADLOGONS", 5},     {"LASTMSGREAD", 10}, {"USERFLAG", 10},
    {"ANSI", 1},        {"EXPERT", 1},        {"PROTOCOL", 5},     {"DATEYEAR", 10},
    {"DATEMONTH", 10},  {"DATEDAY", 10},      {"DATEHOUR", 10},    {"DATEMIN", 10},
    {"DATESEC", 10},    {"KEY", 10},
}};

inline std::string Fill(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// A tag line as the writers lay it out: three blanks, the tag in 22
// columns, then the value filled to `width` between brackets.
inline std::string TagLine(const std::string& tag, const std::string& value, size_t width) {
  return "   " + Fill(tag, 22) + "[" + Fill(value, width) + "]";
}

// A tag line with the value exactly as given.
inline std::string RawTagLine(const std::string& tag, const std::string& value) {
  return TagLine(tag, value, 0);
}

// A whole canonical block, CR LF line ends included.
inline std::string CanonicalBlock(long number, const std::array<std::string, 34>& values) {
  std::string block = "BEGIN-CALLER-" + std::to_string(number) + "\r\n";
  for (size_t i = 0; i < kListTags.size(); ++i)
    block += TagLine(kListTags[i].name, values[i], kListTags[i].width) + "\r\n";
  return block + "END-CALLER\r\n\r\n";
}

}  // namespace halbtest
