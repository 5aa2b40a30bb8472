/*
 * Builds the text that a test expects for one caller's block, independently of the code that
 * writes the real list. The caller's number goes into the begin line, its values are put into a
 * table of tags, and each table row becomes one padded line.
 */
#include "tests/tools/rostdump/expected_list.h"

#include <vector>

namespace legacy_fixture {
namespace {

// A text that is already too long comes back whole, not cut, so a value wider than its field makes
// the line longer.
std::string Pad(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string Line(const std::string& tag, const std::string& value, size_t width) {
  return "   " + Pad(tag, 22) + "[" + Pad(value, width) + "]\r\n";
}

}  // namespace

std::string ExpectedBlock(const ExpectedCaller& c) {
  struct Tag {
    const char* name;
    std::string value;
    size_t width;
  };
  // The order here is the order of the lines. Values not taken from the caller are fixed: empty, N
  // or 0.
  const std::vector<Tag> tags = {
      {"NAME", c.name, 25},
      {"BUSINESS", "", 30},
      {"ADDRESS", "", 25},
      {"CITY", "", 25},
      {"STATE", "", 18},
      {"ZIP", "", 10},
      {"COUNTRY", "", 18},
      {"SHOWADDRESS", "N", 1},
      {"HOMEPHONE", "", 25},
      {"SHOWHOMEPHONE", "N", 1},
      {"WORKPHONE", "", 25},
      {"SHOWWORKPHONE", "N", 1},
      {"DATAPHONE", c.dataPhone, 25},
      {"SHOWDATAPHONE", "N", 1},
      {"PASSWORD", c.password, 12},
      {"SECURITY", c.security, 5},
      {"ALLOWEDMINS", c.allowedMins, 5},
      {"USEDMINS", "0", 5},
      {"UPLOADS", "0", 5},
      {"DOWNLOADS", "0", 5},
      {"LOGONS", "0", 5},
      {"BADLOGONS", "0", 5},
      {"LASTMSGREAD", "0", 10},
      {"USERFLAG", "0", 10},
      {"ANSI", "N", 1},
      {"EXPERT", "N", 1},
      {"PROTOCOL", "0", 5},
      {"DATEYEAR", c.year, 10},
      {"DATEMONTH", c.month, 10},
      {"DATEDAY", c.day, 10},
      {"DATEHOUR", c.hour, 10},
      {"DATEMIN", c.min, 10},
      {"DATESEC", c.sec, 10},
      {"KEY", "0", 10},
  };
  std::string block = "BEGIN-CALLER-" + std::to_string(c.number) + "\r\n";
  for (const Tag& t : tags) block += Line(t.name, t.value, t.width);
  return block + "END-CALLER\r\n\r\n";
}

}  // namespace legacy_fixture
