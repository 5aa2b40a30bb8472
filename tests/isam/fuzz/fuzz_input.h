// The fuzz input's framing, shared by the target and the seed writer: a
// 6-byte header (key count, operation count, operation seed) in front of
// the index file, and the data file the target writes beside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "isam/dos/byte_order.h"
#include "isam/fileblock/fileblock.h"

namespace fuzz_input {

constexpr int32_t kMinimalPool = IsamMinimalPool;
constexpr size_t kHeaderBytes = 6;
constexpr size_t kRecordLength = 32;
constexpr int kMaxKeys = 3;
constexpr int kMaxOperations = 48;
constexpr const char* kBase = "F";
constexpr const char* kDataName = "F.DAT";
constexpr const char* kIndexName = "F.IX";

struct Header {
  int keyCount;
  int operations;
  uint32_t seed;
};

inline bool Decode(const uint8_t* data, size_t size, Header& h) {
  if (size < kHeaderBytes) return false;
  h.keyCount = 1 + data[0] % kMaxKeys;
  h.operations = data[1] % kMaxOperations;
  h.seed = uint32_t(isam::GetInt32(data + 2));
  return true;
}

// Record 0 of an empty data file with the key count: no free records,
// none allocated, not in use.
inline std::array<uint8_t, kRecordLength> DataHeader(int keyCount) {
  std::array<uint8_t, kRecordLength> bytes{};
  isam::PutInt32(&bytes[isam::kHeaderFirstFree], isam::kNoFree);
  isam::PutInt32(&bytes[isam::kHeaderRecordLength], int32_t(kRecordLength));
  isam::PutInt32(&bytes[isam::kHeaderKeyCount], keyCount);
  return bytes;
}

}  // namespace fuzz_input
