// The built POSTLOAD run as a child process in a folder, the way a batch
// file runs it (see importer_support/program_child.h).
#pragma once

#include <string>
#include <vector>

#include "tests/tools/importer_support/program_child.h"

namespace postload_test {

using importer_test::Child;
using importer_test::ChildOptions;
using importer_test::RunResult;

// A whole run with `input` as its keys, then the end of the input.
RunResult RunPostload(const std::string& folder, const std::vector<std::string>& env = {},
                      const std::string& input = "", long fileSizeLimit = -1);

}  // namespace postload_test
