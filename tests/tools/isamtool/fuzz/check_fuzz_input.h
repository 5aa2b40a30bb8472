// The framing of a check fuzz input, shared by the target and the seed
// writer: a 4-byte little-endian length of the data file, the data file,
// then the index file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace check_fuzz {

constexpr size_t kLengthBytes = 4;
constexpr const char* kBase = "F";
constexpr const char* kDataName = "F.DAT";
constexpr const char* kIndexName = "F.IX";

struct Files {
  std::string data, index;
};

inline Files Split(const uint8_t* bytes, size_t size) {
  if (size < kLengthBytes) return {};
  size_t length =
      size_t{bytes[0]} | size_t{bytes[1]} << 8 | size_t{bytes[2]} << 16 | size_t{bytes[3]} << 24;
  const char* rest = reinterpret_cast<const char*>(bytes + kLengthBytes);
  size_t left = size - kLengthBytes;
  length = length > left ? left : length;
  return {std::string(rest, length), std::string(rest + length, left - length)};
}

inline std::string Join(const std::string& data, const std::string& index) {
  std::string out(kLengthBytes, '\0');
  for (size_t i = 0; i < kLengthBytes; ++i) out[i] = static_cast<char>(data.size() >> (8 * i));
  return out + data + index;
}

}  // namespace check_fuzz
