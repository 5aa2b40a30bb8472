// The built ROSTLOAD run as a child process in a folder, the way a batch
// file runs it (see tests/support/program_run.h).
#pragma once

#include <string>
#include <vector>

#include "tests/support/program_child.h"
#include "tests/support/program_run.h"
#include "tests/tools/importer_support/importer.h"

namespace rostload_test {

using halbtest::ProgramChild;
using halbtest::RunProgram;
using halbtest::RunResult;

// ROSTLOAD for the tests both importers share.
const importer_test::Importer& Rostload();

// A whole run with `input` as its keys, then the end of the input.
RunResult RunRostload(const std::string& folder, const std::vector<std::string>& args = {},
                      const std::vector<std::string>& env = {}, const std::string& input = "",
                      long fileSizeLimit = -1);

}  // namespace rostload_test
