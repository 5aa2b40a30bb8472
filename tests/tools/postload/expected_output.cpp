#include "tests/tools/postload/expected_output.h"

#include <cstdio>

namespace postload_test {

std::string Banner() {
  return "POSTLOAD.EXE by Quendel\nCompatible with [HALBERON Release 2.01]\n\n";
}

namespace {

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string Line(const char* tag, const std::string& value) {
  return "   " + Padded(tag, 22) + "[" + value + "]\n";
}

}  // namespace

std::string EchoText(const Echo& echo) {
  static const char* const kDateTags[] = {"DATEYEAR", "DATEMONTH", "DATEDAY",
                                          "DATEHOUR", "DATEMIN",   "DATESEC"};
  std::string text = echo.heading + "\n";
  text += Line("MSGNBR", Padded(std::to_string(echo.number), 10));
  text += Line("TO-NAME", Padded(echo.to, 25));
  text += Line("FROM-NAME", Padded(echo.from, 25));
  text += Line("SUBJECT", Padded(echo.subject, 25));
  for (int i = 0; i < 6; ++i) text += Line(kDateTags[i], Padded(std::to_string(echo.date[i]), 10));
  return text + "END-MESSAGE\n";
}

std::string Progress(int key, int32_t read, int32_t written) {
  char text[96];
  std::snprintf(text, sizeof text, "Working on key --> %d   records read --> %6d   written --> %6d",
                key, read, written);
  return text;
}

std::string RebuildProgress(int32_t records, bool first) {
  std::string text;
  for (int32_t r = 1; r <= records; ++r) text += Progress(0, r, r);
  if (first && records > 0) text += "\n";
  for (int key = 1; key <= 2; ++key)
    for (int32_t r = 1; r <= records; ++r) text += Progress(key, r, r);
  return text;
}

std::string LoadEnd(int32_t records) {
  return "\n\n" + RebuildProgress(records) + "\n";
}

}  // namespace postload_test
