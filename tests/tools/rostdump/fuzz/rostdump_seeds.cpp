// Writes a seed corpus for rostdump_fuzz: the sample installation of
// examples/legacy and the one the tests build, whole and damaged (another
// record length, a file cut inside a record, an empty configuration).
// Usage: rostdump_fuzz_seeds <folder>.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/fuzz/fuzz_support.h"
#include "tests/tools/rostdump/legacy_sample.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: rostdump_fuzz_seeds <folder>\n";
    return 2;
  }
  const std::filesystem::path examples = std::filesystem::path(HALB_SOURCE_DIR) / "examples/legacy";
  const std::string config = legacy_fixture::SampleConfig();
  const std::string callers = legacy_fixture::SampleCallerFile();
  std::string otherLength = callers;
  otherLength[12] = 66;
  const std::vector<std::vector<std::string>> seeds = {
      {fuzz_support::ReadFileText(examples / "CORVENTA.CNF"),
       fuzz_support::ReadFileText(examples / "CORVUSRS.DAT")},
      {config, callers},
      {config, otherLength},
      {config, callers.substr(0, callers.size() - 30)},
      {"", callers.substr(0, 20)},
  };
  std::filesystem::create_directories(argv[1]);
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream out(std::filesystem::path(argv[1]) / ("legacy" + std::to_string(i)),
                      std::ios::binary);
    out << fuzz_support::JoinFiles(seeds[i]);
  }
  return 0;
}
