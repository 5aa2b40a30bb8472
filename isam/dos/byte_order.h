// The byte order of every number the engine's files hold: little-endian,
// read and written a byte at a time, so that the files are the same on a
// host of either order and a field needs no alignment.
#pragma once

#include <cstdint>

namespace isam {

inline int32_t GetInt32(const uint8_t* at) {
  uint32_t v =
      uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
  return static_cast<int32_t>(v);
}

inline void PutInt32(uint8_t* at, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint16_t GetWord(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

inline void PutWord(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace isam
