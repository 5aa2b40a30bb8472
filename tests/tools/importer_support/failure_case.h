// One row of a table of runs that cannot go on: what the test does to the
// folder before the run, the run's environment, what the run shows after
// its banner and the exit code it ends with.
#pragma once

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace importer_test {

struct Failure {
  const char* name;
  void (*setup)(const halbtest::ScratchFolder& dir);
  std::vector<std::string> env;
  std::string shown;  // after the banner
  int exitCode;
};

// The setup of a failure that the environment alone brings about.
inline void Nothing(const halbtest::ScratchFolder&) {}

}  // namespace importer_test
