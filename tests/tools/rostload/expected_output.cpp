/*
 * Composes the console text expected of a run from plain values, so that a test can compare output
 * exactly. EchoText covers one caller block, and RebuildProgress strings together ProgressLine
 * results in the order of the rebuild's passes.
 */
#include "tests/tools/rostload/expected_output.h"

#include <cstdio>

#include "tests/tools/importer_support/echo_line.h"

namespace rostload_test {

using importer_test::EchoLine;
using importer_test::Padded;

std::string Banner() {
  return "ROSTLOAD.EXE by Quendel\nCompatible with [HALBERON Release 2.01]\n\n";
}

std::string EchoText(const Echo& echo) {
  static const char* const kDateTags[] = {"DATEYEAR", "DATEMONTH", "DATEDAY",
                                          "DATEHOUR", "DATEMIN",   "DATESEC"};
  std::string text = "BEGIN-CALLER-" + std::to_string(echo.block) + "\n";
  text += EchoLine("NAME", Padded(echo.name, 25));
  // The mask is twelve asterisks whatever the password, so Echo carries none and its length does
  // not show.
  text += EchoLine("PASSWORD", "************");
  text += EchoLine("SECURITY", Padded(std::to_string(echo.security), 5));
  text += EchoLine("ANSI", echo.ansi ? "Y" : "N");
  for (int i = 0; i < 6; ++i)
    text += EchoLine(kDateTags[i], Padded(std::to_string(echo.date[i]), 10));
  return text + "END-CALLER";
}

std::string ProgressLine(int key, int32_t read, int32_t written) {
  // Three numbers of 11 characters make a line of 88, which fits with its terminator.
  char text[96];
  std::snprintf(text, sizeof text,
                "Working on key --> %d   records read --> %6d   written --> %6d\n", key, read,
                written);
  return text;
}

std::string RebuildProgress(int32_t records, int keys) {
  std::string text;
  // Pass 0 comes before the keys, so 2 records and 6 keys give 7 * 2 = 14 lines.
  for (int key = 0; key <= keys; ++key)
    for (int32_t r = 1; r <= records; ++r) text += ProgressLine(key, r, r);
  return text;
}

}  // namespace rostload_test
