/*
 * Formats tag lines and echoes them to the console; each echo goes through TagLine, so screen and
 * list share one layout.
 */
#include "common/tag_line.h"

#include <iterator>

#include "platform/console.h"
#include "text/text_ops.h"

namespace {
const char kTagIndent[] = "   ";
// With the 3 blanks of the indent, a tag that fits puts the opening bracket in column 26.
constexpr size_t kTagColumnWidth = 22;
constexpr size_t kEchoNumberWidth = 10;
}  // namespace

std::string TagLine(const std::string& tag, const std::string& value) {
  return kTagIndent + PadRight(tag, kTagColumnWidth) + "[" + value + "]";
}

void EchoTagLine(const std::string& tag, const std::string& value) {
  platform::WriteLn(TagLine(tag, value));
}

std::string EchoNumber(int64_t number) {
  return NumToText(number, kEchoNumberWidth);
}

void EchoDateLines(const DateTexts& values) {
  static const char* const kDateTags[] = {"DATEYEAR", "DATEMONTH", "DATEDAY",
                                          "DATEHOUR", "DATEMIN",   "DATESEC"};
  static_assert(std::size(kDateTags) == std::tuple_size_v<DateTexts>);
  for (size_t i = 0; i < values.size(); ++i) EchoTagLine(kDateTags[i], values[i]);
}
