#include "tests/tools/rostload/expected_output.h"

#include <cstdio>

namespace rostload_test {

std::string Banner() {
  return "ROSTLOAD.EXE by Quendel\nCompatible with [HALBERON Release 2.01]\n\n";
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
  std::string text = "BEGIN-CALLER-" + std::to_string(echo.block) + "\n";
  text += Line("NAME", Padded(echo.name, 25));
  text += Line("PASSWORD", "************");
  text += Line("SECURITY", Padded(std::to_string(echo.security), 5));
  text += Line("ANSI", echo.ansi ? "Y" : "N");
  for (int i = 0; i < 6; ++i) text += Line(kDateTags[i], Padded(std::to_string(echo.date[i]), 10));
  return text + "END-CALLER";
}

std::string ProgressLine(int key, int32_t read, int32_t written) {
  char text[96];
  std::snprintf(text, sizeof text,
                "Working on key --> %d   records read --> %6d   written --> %6d\n", key, read,
                written);
  return text;
}

std::string RebuildProgress(int32_t records, int keys) {
  std::string text;
  for (int key = 0; key <= keys; ++key)
    for (int32_t r = 1; r <= records; ++r) text += ProgressLine(key, r, r);
  return text;
}

}  // namespace rostload_test
