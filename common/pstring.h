// The length-prefixed string of the record layouts: one length byte, then
// N character bytes of which only the first "length" count.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "record layouts are little-endian and laid over memory");

template <size_t N>
struct PString {
  static_assert(N >= 1 && N <= 255);
  uint8_t length;
  char chars[N];

  static constexpr size_t kMax = N;

  // The value; a length byte above N counts as N.
  std::string Get() const { return std::string(chars, std::min<size_t>(length, N)); }
  // Stores text cut to N characters; bytes past it stay as they were.
  void Set(const std::string& text) {
    size_t n = std::min(text.size(), N);
    std::memcpy(chars, text.data(), n);
    length = static_cast<uint8_t>(n);
  }
  // Fills all N characters with blanks and sets the length to N.
  void FillBlanks() {
    std::memset(chars, ' ', N);
    length = static_cast<uint8_t>(N);
  }
} __attribute__((packed));
