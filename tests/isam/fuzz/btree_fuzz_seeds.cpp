// Writes a seed corpus for btree_fuzz: index files of real trees (empty,
// one page, two and three levels, with free pages, one to three keys),
// each behind the fuzz input header. Usage: btree_fuzz_seeds <folder>.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "isam/isam.h"
#include "tests/isam/fuzz/fuzz_input.h"
#include "tests/support/fuzz/fuzz_support.h"

namespace {

// Turns a table of tree shapes into fuzzer input files. For each entry, main has Build create,
// fill and close a fileblock, then reads the index file back from disk and writes it out behind a
// six-byte header. One random generator runs through all the builds, so changing an entry also
// changes the keys of those after it.
struct Seed {
  std::vector<IsamKeyDef> keys;
  int inserts;
  int erases;
};

std::string Key(std::mt19937& random, int length) {
  std::string s;
  int n = 1 + int(random() % uint32_t(length));
  for (int i = 0; i < n; ++i) s.push_back(char('A' + random() % 26));
  return s;
}

bool Build(const Seed& seed, std::mt19937& random) {
  IsamKeyDef defs[100] = {};
  for (size_t i = 0; i < seed.keys.size(); ++i) defs[i] = seed.keys[i];
  BTCreateFileBlock(fuzz_input::kBase, fuzz_input::kRecordLength, uint16_t(seed.keys.size()), defs);
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, fuzz_input::kBase, false, false, false, false);
  if (!IsamSucceeded) return false;
  std::vector<std::pair<std::string, int32_t>> done;
  for (int i = 0; i < seed.inserts; ++i) {
    // Inserts take the keys in turn: with three keys, i = 0, 1, 2, 3 go to keys 1, 2, 3, 1.
    uint16_t k = uint16_t(1 + i % seed.keys.size());
    std::string s = Key(random, seed.keys[k - 1].KeyLength);
    BTInsertKey(fb, k, int32_t(i % 64), s);
    // An erase needs both the key string and its record number, so only successful inserts into
    // key 1 are kept.
    if (IsamSucceeded && k == 1) done.push_back({s, int32_t(i % 64)});
  }
  for (int i = 0; i < seed.erases && i < int(done.size()); ++i)
    BTEraseKey(fb, 1, done[size_t(i)].second, done[size_t(i)].first);
  BTCloseFileBlock(fb);
  return IsamSucceeded;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: btree_fuzz_seeds <folder>\n";
    return 2;
  }
  // Made absolute before the scratch folder is entered, so a relative argument still refers to the
  // caller's folder.
  std::filesystem::path out = std::filesystem::absolute(argv[1]);
  std::filesystem::create_directories(out);
  fuzz_support::EnterScratchFolder("btree_fuzz_seeds");
  BTInitIsam(0, fuzz_input::kMinimalPool, 8);
  const std::vector<Seed> seeds = {
      {{{5, 0}}, 0, 0},     {{{5, 0}}, 20, 0},           {{{3, 1}}, 70, 0},
      {{{5, 0}}, 300, 120}, {{{2, 1}, {4, 0}}, 400, 50}, {{{1, 1}, {6, 0}, {3, 1}}, 600, 30},
      {{{4, 1}}, 2500, 0},
  };
  std::mt19937 random(1);
  int n = 0;
  for (const Seed& seed : seeds) {
    if (!Build(seed, random)) {
      std::cerr << "seed " << n << " failed: " << IsamErrorNum << "\n";
      return 1;
    }
    std::ifstream in(fuzz_input::kIndexName, std::ios::binary);
    std::vector<char> index((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The target reads the key count as 1 + b % 3, so three keys are stored as 2; 40 stays 40
    // under its % 48, and n gives each file its own operation seed.
    const char header[fuzz_input::kHeaderBytes] = {
        char(seed.keys.size() - 1), 40, char(n), 0, 0, 0};
    std::ofstream file(out / ("seed" + std::to_string(n++)), std::ios::binary);
    file.write(header, sizeof header);
    file.write(index.data(), std::streamsize(index.size()));
  }
  BTReleaseIsam();
  return 0;
}
