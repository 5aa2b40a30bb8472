/*
 * Joins tag and value pairs, in the order given, into import list lines.
 */
#include "tests/tools/importer_support/list_tags.h"

namespace importer_test {

std::string TagLines(const Tags& tags) {
  std::string text;
  for (const auto& [tag, value] : tags) text += "   " + tag + " [" + value + "]\r\n";
  return text;
}

}  // namespace importer_test
