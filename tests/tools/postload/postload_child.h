// The built POSTLOAD run as a child process in a folder, the way a batch
// file runs it (see tests/support/program_run.h).
#pragma once

#include <string>
#include <vector>

#include "tests/support/program_child.h"
#include "tests/support/program_run.h"
#include "tests/tools/importer_support/importer.h"

namespace postload_test {

using halbtest::ProgramChild;
using halbtest::RunProgram;
using halbtest::RunResult;

// POSTLOAD for the tests both importers share.
const importer_test::Importer& Postload();

// A whole run with `input` as its keys, then the end of the input.
RunResult RunPostload(const std::string& folder, const std::vector<std::string>& env = {},
                      const std::string& input = "", long fileSizeLimit = -1);

}  // namespace postload_test
