// Writes the sample installation (CORVENTA.CNF, CORVUSRS.DAT) into the
// folder named on the command line: make_legacy_sample examples/legacy
#include <cstdio>
#include <filesystem>

#include "tests/support/files.h"
#include "tests/tools/rostdump/legacy_fixture.h"
#include "tests/tools/rostdump/legacy_sample.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_legacy_sample <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  halbtest::WriteFile(folder / "CORVENTA.CNF", legacy_fixture::SampleConfig());
  halbtest::WriteFile(folder / "CORVUSRS.DAT", legacy_fixture::SampleCallerFile());
  return 0;
}
