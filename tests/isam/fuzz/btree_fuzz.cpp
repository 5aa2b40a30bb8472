// libFuzzer target: a fileblock whose index file is the fuzzer's input is
// opened and put through locates, inserts, erases, walks and syncs. Any
// result is fine as long as nothing reads or writes outside its memory,
// nothing hangs and the fileblock can be closed.
//
// Input: byte 0 picks the key count (1 + b % 3), byte 1 the number of
// operations (b % 48), bytes 2..5 seed the operations; the rest is the
// index file. btree_fuzz_seeds writes a corpus of real files.
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "isam/btree/btree.h"
#include "isam/dos/status.h"
#include "isam/isam.h"
#include "tests/isam/fuzz/fuzz_input.h"
#include "tests/isam/fuzz/key_walk.h"
#include "tests/support/fuzz/fuzz_support.h"

namespace {

constexpr int kWalkLimit = 200;

std::string RandomKey(std::mt19937& random) {
  static constexpr std::array<char, 6> kBytes = {'A', 'M', 'Z', '\0', '\x80', '\xff'};
  std::string s;
  size_t n = random() % 33;
  for (size_t i = 0; i < n; ++i) s.push_back(kBytes[random() % kBytes.size()]);
  return s;
}

void RunOperations(FileBlock fb, const fuzz_input::Header& header) {
  std::mt19937 random(header.seed);
  for (int op = 0; op < header.operations; ++op) {
    uint16_t k = uint16_t(random() % (header.keyCount + 2));  // 0 and count + 1 as well
    int32_t r = int32_t(random() % 64);
    std::string s = RandomKey(random);
    switch (random() % 6) {
      case 0:
      case 1:
        BTLocateKey(fb, k, r, s);
        break;
      case 2:
        BTInsertKey(fb, k, r, s);
        break;
      case 3:
        BTEraseKey(fb, k, r, s);
        break;
      case 4:
        WalkKey(fb, k, kWalkLimit);
        break;
      default:
        BTSyncFileBlock(fb);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::EnterScratchFolder("btree_fuzz");
  BTInitIsam(0, fuzz_input::kMinimalPool, 8);
  return IsamSucceeded ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_input::Header header;
  if (!fuzz_input::Decode(data, size, header)) return 0;
  std::array<uint8_t, fuzz_input::kRecordLength> dat = fuzz_input::DataHeader(header.keyCount);
  fuzz_support::WriteFile(fuzz_input::kDataName,
                          {reinterpret_cast<const char*>(dat.data()), dat.size()});
  fuzz_support::WriteFile(fuzz_input::kIndexName,
                          {reinterpret_cast<const char*>(data) + fuzz_input::kHeaderBytes,
                           size - fuzz_input::kHeaderBytes});
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, fuzz_input::kBase, false, false, false, false);
  if (!IsamSucceeded) return 0;
  RunOperations(fb, header);
  BTCloseFileBlock(fb);
  if (!IsamSucceeded) __builtin_trap();  // close must always release the fileblock
  return 0;
}
