// Writes a seed corpus for fileblock_fuzz: fileblocks of one to three keys,
// empty, small, with free records and pages, with a DIA file, and with a
// journal left by an operation that ended part way (the process ended at
// its N-th file change), each behind the fuzz input header.
// Usage: fileblock_fuzz_seeds <folder>.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "isam/isam.h"
#include "platform/fault_injection.h"
#include "tests/isam/fuzz/fileblock_input.h"
#include "tests/support/fuzz/fuzz_support.h"

namespace {

using namespace fileblock_input;

struct Seed {
  int keys;
  int records;
  int erased;
  bool journaled;
  int endAtChange;  // 0: the fileblock is closed; else the process ends there
};

void Insert(FileBlock fb, int i, int keys) {
  char record[kRecordLength] = {};
  for (int b = 4; b < kRecordLength; ++b) record[b] = char('A' + (i * 7 + b * (i % 5 + 1)) % 26);
  int32_t r = 0;
  BTInsertRecord(fb, r, record);
  for (int16_t k = 1; k <= keys && IsamSucceeded; ++k)
    BTInsertKey(fb, uint16_t(k), r, KeyOf(record, k));
}

void Erase(FileBlock fb, int32_t r, int keys) {
  char record[kRecordLength];
  BTReadRecord(fb, r, record, false);
  if (!IsamSucceeded) return;
  for (int16_t k = 1; k <= keys; ++k) BTEraseKey(fb, uint16_t(k), r, KeyOf(record, k));
  BTEraseRecord(fb, r);
}

void Build(const Seed& seed) {
  IsamKeyDef defs[100] = {};
  for (int k = 0; k < kMaxKeys; ++k) defs[k] = kKeyDefs[k];
  BTCreateFileBlock(kBase, kRecordLength, uint16_t(seed.keys), defs);
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, kBase, false, false, seed.journaled, kNetType != 0);
  if (kNetType != 0) BTLockFileBlock(fb);
  for (int i = 0; i < seed.records && IsamSucceeded; ++i) Insert(fb, i, seed.keys);
  for (int i = 0; i < seed.erased && IsamSucceeded; ++i) Erase(fb, 1 + 3 * i, seed.keys);
  if (seed.endAtChange > 0) {
    platform::ArmFault("w" + std::to_string(seed.endAtChange) + ":exit");
    Insert(fb, seed.records, seed.keys);
    Erase(fb, 2, seed.keys);
    _exit(0);
  }
  BTCloseFileBlock(fb);
}

// Builds the seed in a child, whose end may leave the files part way.
bool BuildInChild(const Seed& seed) {
  for (const char* name : {kDataName, kIndexName, kDiaName}) fuzz_support::RemoveFile(name);
  pid_t pid = fork();
  if (pid == 0) {
    IsamStationNumber = kStation;
    BTInitIsam(kNetType, kMinimalPool, 8);
    Build(seed);
    _exit(IsamSucceeded ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) &&
         (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == platform::kFaultExitCode);
}

std::string SeedBytes(const Seed& seed, uint8_t n) {
  Header header{uint8_t(n % 2 ? kRebuild | n << kRebuildKeysShift : 0), 40, n};
  if (seed.journaled) header.flags |= kJournaled;
  if (kNetType != 0) header.flags |= kShared | kLockFirst;
  std::vector<std::string> files = {fuzz_support::ReadFileText(kDataName),
                                    fuzz_support::ReadFileText(kIndexName)};
  if (std::filesystem::exists(kDiaName)) files.push_back(fuzz_support::ReadFileText(kDiaName));
  return Encode(header) + fuzz_support::JoinFiles(files);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fileblock_fuzz_seeds <folder>\n";
    return 2;
  }
  const std::filesystem::path out = std::filesystem::absolute(argv[1]);
  std::filesystem::create_directories(out);
  fuzz_support::EnterScratchFolder("fileblock_fuzz_seeds");
  const std::vector<Seed> seeds = {
      {1, 0, 0, false, 0},    {1, 12, 0, false, 0}, {2, 80, 10, false, 0},
      {3, 300, 40, false, 0}, {2, 30, 3, true, 0},  {2, 40, 0, true, 3},
      {3, 120, 5, true, 6},   {1, 70, 0, true, 9},  {3, 20, 0, true, 14},
  };
  uint8_t n = 0;
  for (const Seed& seed : seeds) {
    if (!BuildInChild(seed)) {
      std::cerr << "seed " << int(n) << " could not be built\n";
      return 1;
    }
    std::ofstream file(out / ("fileblock" + std::to_string(n)), std::ios::binary);
    file << SeedBytes(seed, n++);
  }
  return 0;
}
