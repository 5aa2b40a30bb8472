// libFuzzer target: a fileblock whose data, index and DIA files are the
// fuzzer's input is opened (replaying a journal the DIA file holds) and put
// through record reads, inserts, rewrites and erases, key locates, inserts,
// erases and walks, syncs and locks; then it is closed, and on request
// rebuilt and walked again. Any result is fine as long as nothing reads or
// writes outside its memory, nothing leaks and nothing hangs. Built twice:
// without a network, and on network type 2 (fileblock_net_fuzz).
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "isam/btree/btree.h"
#include "isam/dos/status.h"
#include "isam/fileblock/fileblock.h"
#include "isam/isam.h"
#include "tests/isam/fuzz/fileblock_input.h"
#include "tests/isam/fuzz/key_walk.h"
#include "tests/support/fuzz/fuzz_support.h"

namespace {

using namespace fileblock_input;

constexpr int kWalkLimit = 400;
constexpr int32_t kMaxBuffer = 1 << 16;

std::string KeyBuilder(const void* record, int16_t k) {
  return KeyOf(record, k);
}

std::string RandomKey(std::mt19937& random) {
  std::string s;
  size_t n = random() % 10;
  for (size_t i = 0; i < n; ++i) s.push_back(char("AMZ\0\xff"[random() % 5]));
  return s;
}

void InsertWithKeys(FileBlock fb, std::vector<uint8_t>& record, std::mt19937& random) {
  for (size_t i = 4; i < record.size(); ++i) record[i] = uint8_t('A' + random() % 4);
  int32_t r = 0;
  BTInsertRecord(fb, r, record.data());
  if (!IsamSucceeded || record.size() < size_t(kRecordLength)) return;
  for (int16_t k = 1; k <= fb->keyCount && k <= kMaxKeys; ++k) {
    BTInsertKey(fb, uint16_t(k), r, KeyOf(record.data(), k));
  }
}

void RunOperation(FileBlock fb, std::vector<uint8_t>& record, std::mt19937& random) {
  const uint16_t k = uint16_t(random() % (uint32_t(fb->keyCount) + 2));
  int32_t r = int32_t(random() % 400) - 2;
  switch (random() % 12) {
    case 0:
      return InsertWithKeys(fb, record, random);
    case 1:
      return BTReadRecord(fb, r, record.data(), random() % 2);
    case 2:
      return BTRewriteRecord(fb, r, record.data(), random() % 2);
    case 3:
      return BTEraseRecord(fb, r);
    case 4:
    case 5:
      return BTLocateKey(fb, k, r, RandomKey(random));
    case 6:
      return BTInsertKey(fb, k, r, RandomKey(random));
    case 7:
      return BTEraseKey(fb, k, r, RandomKey(random));
    case 8:
      return WalkKey(fb, k, kWalkLimit);
    case 9:
      return (void)BTLiveRecordCount(fb);
    case 10:
      return BTLockFileBlock(fb);
    default:
      return BTSyncFileBlock(fb);
  }
}

void RunOperations(FileBlock fb, const Header& header) {
  const int32_t length = fb->desc[0].length;  // the record length
  if (length < 4 || length > kMaxBuffer) return;
  std::vector<uint8_t> record(size_t(length), 0);
  std::mt19937 random(header.seed);
  for (int op = 0; op < header.operations; ++op) {
    isam::ResetStatus();
    RunOperation(fb, record, random);
  }
}

void Rebuild(const Header& header) {
  IsamKeyDef defs[100] = {};
  for (int k = 0; k < kMaxKeys; ++k) defs[k] = kKeyDefs[k];
  BTRegenerateDefault(kBase, kRecordLength, int16_t(header.rebuildKeys()), defs, KeyBuilder);
  if (!IsamSucceeded) return;
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, kBase, false, false, false, false);
  if (!IsamSucceeded) return;
  for (int k = 1; k <= header.rebuildKeys(); ++k) WalkKey(fb, uint16_t(k), kWalkLimit);
  BTCloseFileBlock(fb);
}

void WriteFiles(const uint8_t* data, size_t size) {
  size_t present = 0;
  const auto files = fuzz_support::SplitFiles(data, size, 3, &present);
  fuzz_support::WriteFile(kDataName, files[0]);
  fuzz_support::WriteFile(kIndexName, files[1]);
  if (present == 3) {
    fuzz_support::WriteFile(kDiaName, files[2]);
  } else {
    fuzz_support::RemoveFile(kDiaName);
  }
  fuzz_support::RemoveFile("FB.SAV");
  fuzz_support::RemoveFile("FB.MSG");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::EnterScratchFolder("fileblock_fuzz");
  // The duplicate-and-close commit: a commit to the disk per operation
  // would take most of the time.
  isam::IsamUseCommit = false;
  IsamStationNumber = kStation;
  BTInitIsam(kNetType, kMinimalPool, 8);
  return IsamSucceeded ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Header header;
  if (!Decode(data, size, header)) return 0;
  WriteFiles(data + kHeaderBytes, size - kHeaderBytes);
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, kBase, false, false, header.flags & kJournaled, header.flags & kShared);
  if (IsamSucceeded) {
    if ((header.flags & kShared) && (header.flags & kLockFirst)) BTLockFileBlock(fb);
    RunOperations(fb, header);
    BTCloseFileBlock(fb);
  }
  if (header.flags & kRebuild) Rebuild(header);
  return 0;
}
