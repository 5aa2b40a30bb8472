// Writes a seed corpus for caller_list_fuzz: lists of canonical blocks,
// and blocks as people edit them (tags in lower case, values without
// brackets or too long, a block without END-CALLER, a Ctrl-Z).
// Usage: caller_list_fuzz_seeds <folder>.
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/common/caller_list_text.h"

namespace {

std::array<std::string, 34> Values(const std::string& name, const std::string& year) {
  std::array<std::string, 34> v;
  v.fill("0");
  v[0] = name;
  v[1] = "ACME BOARDS";
  v[7] = v[9] = v[11] = v[13] = "N";
  v[14] = "SECRET";
  v[24] = "Y";
  v[27] = year;
  return v;
}

const std::vector<std::string> kSeeds = {
    halbtest::CanonicalBlock(1, Values("JOHN SMITH", "1993")),
    halbtest::CanonicalBlock(1, Values("JOHN SMITH", "1993")) +
        halbtest::CanonicalBlock(2, Values("MARY JONES", "65535")) +
        halbtest::CanonicalBlock(7, Values("", "0")),
    "BEGIN-CALLER-3\r\n   name [ann lee]\r\n   SECURITY 20\r\n   DATEYEAR [-1]\r\nEND-CALLER\r\n",
    "BEGIN-CALLER-4\r\n" + halbtest::RawTagLine("NAME", std::string(300, 'X')) +
        "\r\n   LOGONS [99999999999]\r\n",
    "junk before\r\nBEGIN-CALLER-5\nNAME [A B]\nEND-CALLER\n\x1a"
    "BEGIN-CALLER-6\r\n",
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: caller_list_fuzz_seeds <folder>\n";
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  for (size_t i = 0; i < kSeeds.size(); ++i) {
    std::ofstream out(std::filesystem::path(argv[1]) / ("callers" + std::to_string(i)),
                      std::ios::binary);
    out << kSeeds[i];
  }
  return 0;
}
