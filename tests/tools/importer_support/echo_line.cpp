/*
 * Lines up echoed values: with a tag of up to 22 characters the bracket is at offset 25.
 */
#include "tests/tools/importer_support/echo_line.h"

namespace importer_test {

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string EchoLine(const char* tag, const std::string& value) {
  return "   " + Padded(tag, 22) + "[" + value + "]\n";
}

}  // namespace importer_test
