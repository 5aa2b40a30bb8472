/*
 * Builds expected text from the values a test passes, so that banner, echoes and progress can be
 * joined and compared with a whole run's output. Progress makes the single texts, RebuildProgress
 * strings them together and LoadEnd sets line ends around them.
 */
#include "tests/tools/postload/expected_output.h"

#include <cstdio>

#include "tests/tools/importer_support/echo_line.h"

namespace postload_test {

using importer_test::EchoLine;
using importer_test::Padded;

std::string Banner() {
  return "POSTLOAD.EXE by Quendel\nCompatible with [HALBERON Release 2.01]\n\n";
}

std::string EchoText(const Echo& echo) {
  static const char* const kDateTags[] = {"DATEYEAR", "DATEMONTH", "DATEDAY",
                                          "DATEHOUR", "DATEMIN",   "DATESEC"};
  std::string text = echo.heading + "\n";
  text += EchoLine("MSGNBR", Padded(std::to_string(echo.number), 10));
  text += EchoLine("TO-NAME", Padded(echo.to, 25));
  text += EchoLine("FROM-NAME", Padded(echo.from, 25));
  text += EchoLine("SUBJECT", Padded(echo.subject, 25));
  for (int i = 0; i < 6; ++i)
    text += EchoLine(kDateTags[i], Padded(std::to_string(echo.date[i]), 10));
  return text + "END-MESSAGE\n";
}

std::string Progress(int key, int32_t read, int32_t written) {
  char text[96];
  // Even three numbers of 11 characters give only 87 characters, so the text fits in the buffer.
  std::snprintf(text, sizeof text, "Working on key --> %d   records read --> %6d   written --> %6d",
                key, read, written);
  return text;
}

std::string RebuildProgress(int32_t records, bool first) {
  std::string text;
  for (int32_t r = 1; r <= records; ++r) text += Progress(0, r, r);
  // No records means no progress at all, so this line end is left out too and LoadEnd(0) is just
  // three line ends.
  if (first && records > 0) text += "\n";
  for (int key = 1; key <= 2; ++key)
    for (int32_t r = 1; r <= records; ++r) text += Progress(key, r, r);
  return text;
}

std::string LoadEnd(int32_t records) {
  return "\n\n" + RebuildProgress(records) + "\n";
}

}  // namespace postload_test
