// Writes a seed corpus for halb_api_fuzz: command lines from the README and
// the tests (init, chained requests, $-numbers, commas in every place) with
// the built-in request file, one of another version, one cut short, and
// none. Usage: halb_api_fuzz_seeds <folder>.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/fuzz/fuzz_support.h"
#include "tools/halb_api/request_file.h"
#include "tools/halb_api/request_rec.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: halb_api_fuzz_seeds <folder>\n";
    return 2;
  }
  halb_api::Request.Version = halb_api::kRequestFileVersion;
  const std::string file(reinterpret_cast<const char*>(&halb_api::Request),
                         halb_api::kRequestRecSize);
  std::string otherVersion = file;
  otherVersion[0] = 11;
  const std::vector<std::string> lines = {
      "",
      "init",
      "2\nnews1.g01\n,\n1",
      "$0B",
      "9,,11",
      "9,,11,12",
      "8 JOHN SMITH SECRET Y 5 555-1234",
      "19 C:\\HALB",
      "12,",
      ",5",
      "300",
  };
  const std::vector<std::string> files = {file, otherVersion, file.substr(0, 100)};
  std::filesystem::create_directories(argv[1]);
  int n = 0;
  auto write = [&](const std::string& bytes) {
    std::ofstream out(std::filesystem::path(argv[1]) / ("request" + std::to_string(n++)),
                      std::ios::binary);
    out << bytes;
  };
  for (const std::string& line : lines) write(fuzz_support::JoinFiles({line, file}));
  for (const std::string& f : files) write(fuzz_support::JoinFiles({"5 10,7 30", f}));
  write("1");
  return 0;
}
