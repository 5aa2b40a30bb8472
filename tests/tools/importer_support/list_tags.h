// The tag lines of a block in an import list.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace importer_test {

using Tags = std::vector<std::pair<std::string, std::string>>;

// A "   TAG [value]" line for each pair, each ending with CR LF.
std::string TagLines(const Tags& tags);

}  // namespace importer_test
