// The built ROSTLOAD run as a child process in a folder, the way a batch
// file runs it (see importer_support/program_child.h).
#pragma once

#include <string>
#include <vector>

#include "tests/tools/importer_support/program_child.h"

namespace rostload_test {

using importer_test::Child;
using importer_test::ChildOptions;
using importer_test::RunProgram;
using importer_test::RunResult;

// A whole run with `input` as its keys, then the end of the input.
RunResult RunRostload(const std::string& folder, const std::vector<std::string>& args = {},
                      const std::vector<std::string>& env = {}, const std::string& input = "",
                      long fileSizeLimit = -1);

}  // namespace rostload_test
