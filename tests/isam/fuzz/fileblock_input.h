// The fileblock fuzz input's framing, shared by the target and the seed
// writer: a 6-byte header (what to do, the operation count, the operation
// seed) in front of the data, index and DIA files, which are split at the
// file separator. Without a third file there is no DIA file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "isam/dos/byte_order.h"
#include "isam/isam.h"

namespace fileblock_input {

constexpr int32_t kMinimalPool = IsamMinimalPool;
constexpr size_t kHeaderBytes = 6;
constexpr const char* kBase = "FB";
constexpr const char* kDataName = "FB.DAT";
constexpr const char* kIndexName = "FB.IX";
constexpr const char* kDiaName = "FB.DIA";

// The layout the seeds are written with and the rebuild asks for: records
// of 40 bytes, key k is the 8 bytes at 4 + 8 (k - 1), cut to its length.
constexpr int32_t kRecordLength = 40;
constexpr int kMaxKeys = 3;
constexpr IsamKeyDef kKeyDefs[kMaxKeys] = {{8, 0}, {6, 1}, {4, 0}};
constexpr int kMaxOperations = 64;

// Header byte 0.
constexpr uint8_t kJournaled = 1;
constexpr uint8_t kShared = 2;
constexpr uint8_t kRebuild = 4;
constexpr int kRebuildKeysShift = 3;  // two bits: 1 + value % 3 keys
constexpr uint8_t kLockFirst = 0x80;  // shared: locked right after the open

// The engine's network type: 0, or 2 for the variant built with
// FILEBLOCK_FUZZ_NET_TYPE=2, where a shared open goes through the DIA
// file's station table and locks (station 1).
#ifndef FILEBLOCK_FUZZ_NET_TYPE
#define FILEBLOCK_FUZZ_NET_TYPE 0
#endif
constexpr uint8_t kNetType = FILEBLOCK_FUZZ_NET_TYPE;
constexpr uint16_t kStation = 1;

struct Header {
  uint8_t flags;
  int operations;
  uint32_t seed;
  int rebuildKeys() const { return 1 + (flags >> kRebuildKeysShift & 3) % kMaxKeys; }
};

inline bool Decode(const uint8_t* data, size_t size, Header& h) {
  if (size < kHeaderBytes) return false;
  h.flags = data[0];
  h.operations = data[1] % kMaxOperations;
  h.seed = uint32_t(isam::GetInt32(data + 2));
  return true;
}

inline std::string Encode(const Header& h) {
  std::string bytes(kHeaderBytes, '\0');
  bytes[0] = char(h.flags);
  bytes[1] = char(h.operations);
  isam::PutInt32(reinterpret_cast<uint8_t*>(&bytes[2]), int32_t(h.seed));
  return bytes;
}

inline std::string KeyOf(const void* record, int16_t k) {
  const char* bytes = static_cast<const char*>(record);
  return std::string(bytes + 4 + 8 * (k - 1), kKeyDefs[k - 1].KeyLength);
}

}  // namespace fileblock_input
