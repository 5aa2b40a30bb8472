#include "tools/isamtool/pc_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace isamtool {
namespace {

constexpr unsigned kFirstPcCharacter = 0x80, kLastPcCharacter = 0xFF;
constexpr size_t kLongestUtf8 = 4;
// The top bits that mark the second and later bytes of a UTF-8 character.
constexpr unsigned kContinuationMask = 0xC0, kContinuation = 0x80;

std::string ByteName(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", c);
  return std::string("byte ") + text;
}

// The PC character whose UTF-8 form starts `utf8` at `at`; its length in
// `used`, 0 when there is none.
unsigned char PcCharacterAt(const std::string& utf8, size_t at, size_t& used) {
  for (unsigned c = kFirstPcCharacter; c <= kLastPcCharacter; ++c) {
    const char* form = platform::Cp437ToUtf8(static_cast<uint8_t>(c));
    size_t length = std::strlen(form);
    if (length > 0 && length <= kLongestUtf8 && utf8.compare(at, length, form) == 0) {
      used = length;
      return static_cast<unsigned char>(c);
    }
  }
  used = 0;
  return 0;
}

}  // namespace

bool Utf8ToPc(const std::string& utf8, std::string& pc, std::string& bad) {
  pc.clear();
  for (size_t at = 0; at < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[at]);
    if (c < kFirstPcCharacter) {
      pc += static_cast<char>(c);
      ++at;
      continue;
    }
    size_t used = 0;
    unsigned char found = PcCharacterAt(utf8, at, used);
    if (used == 0) {
      size_t length = 1;
      while (at + length < utf8.size() && length < kLongestUtf8 &&
             (static_cast<unsigned char>(utf8[at + length]) & kContinuationMask) == kContinuation)
        ++length;
      bad = length > 1 ? "\"" + utf8.substr(at, length) + "\"" : ByteName(c);
      return false;
    }
    pc += static_cast<char>(found);
    at += used;
  }
  return true;
}

}  // namespace isamtool
