/*
 * Builds a JSON string in one pass over the bytes, translating or escaping each as needed.
 */
#include "tools/isamtool/json_text.h"

#include <cstdint>

#include "platform/cp437.h"

namespace isamtool {
namespace {

constexpr unsigned char kFirstPcCharacter = 0x80;
constexpr unsigned char kFirstPrintable = 0x20;
const char kHex[] = "0123456789abcdef";

}  // namespace

void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  // Unsigned, as a signed char would make bytes from 0x80 up negative and they would miss the test
  // below.
  for (unsigned char c : text) {
    if (c >= kFirstPcCharacter) {
      out += platform::Cp437ToUtf8(c);
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c >= kFirstPrintable) {
          out += static_cast<char>(c);
        } else {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        }
    }
  }
  out += '"';
}

}  // namespace isamtool
