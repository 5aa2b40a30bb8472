/*
 * Turns an array of caller values into a block of tagged lines, with one table giving names,
 * widths and order. Values are set by tag name but written by position, so both steps rely on the
 * same index.
 */
#include "common/caller_list_writer.h"

#include <cstring>

#include "common/tag_line.h"
#include "text/text_ops.h"

// Fewer entries than CallerTagCount would still compile, leaving null names that strcmp cannot
// take.
const CallerTag CallerTags[CallerTagCount] = {
    {"NAME", 25},       {"BUSINESS", 30},     {"ADDRESS", 25},     {"CITY", 25},
    {"STATE", 18},      {"ZIP", 10},          {"COUNTRY", 18},     {"SHOWADDRESS", 1},
    {"HOMEPHONE", 25},  {"SHOWHOMEPHONE", 1}, {"WORKPHONE", 25},   {"SHOWWORKPHONE", 1},
    {"DATAPHONE", 25},  {"SHOWDATAPHONE", 1}, {"PASSWORD", 12},    {"SECURITY", 5},
    {"ALLOWEDMINS", 5}, {"USEDMINS", 5},      {"UPLOADS", 5},      {"DOWNLOADS", 5},
    {"LOGONS", 5},      {"BADLOGONS", 5},     {"LASTMSGREAD", 10}, {"USERFLAG", 10},
    {"ANSI", 1},        {"EXPERT", 1},        {"PROTOCOL", 5},     {"DATEYEAR", 10},
    {"DATEMONTH", 10},  {"DATEDAY", 10},      {"DATEHOUR", 10},    {"DATEMIN", 10},
    {"DATESEC", 10},    {"KEY", 10},
};

void PutCallerValue(CallerValues& values, const char* tag, const std::string& text) {
  for (int i = 0; i < CallerTagCount; ++i) {
    // The match is case-sensitive; an unknown tag changes nothing and is not reported.
    if (std::strcmp(CallerTags[i].Name, tag) == 0) values[i] = text;
  }
}

uint16_t WriteCallerBlock(platform::TextFile& out, int32_t number, const CallerValues& values) {
  uint16_t first = 0;
  auto line = [&out, &first](const std::string& text) {
    out.WriteLine(text);
    uint16_t code = out.TakeError();  // write errors do not stop the list
    // Codes 0, 5, 29 from three lines leave 5.
    if (first == 0) first = code;
  };
  line("BEGIN-CALLER-" + NumToText(number, 0));
  // With the begin, end and blank lines, a block makes 34 + 3 = 37 lines.
  for (int i = 0; i < CallerTagCount; ++i)
    line(TagLine(CallerTags[i].Name, PadRight(values[i], CallerTags[i].Width)));
  line("END-CALLER");
  line("");
  return first;
}
