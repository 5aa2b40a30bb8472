/*
 * Starts the tool through the shared program runner, and reads or patches little-endian integers
 * in file bytes held in a string, where an offset past the end throws instead of touching other
 * memory.
 */
#include "tests/tools/isamtool/isamtool_run.h"

namespace isamtool_test {

halbtest::RunResult RunIsamtool(const std::string& folder, const std::vector<std::string>& args,
                                const std::vector<std::string>& env) {
  return halbtest::RunProgram(
      {.program = HALB_BIN_ISAMTOOL, .folder = folder, .args = args, .env = env});
}

int32_t GetInt32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  // Goes from the highest byte down: 00 00 FF 7F gives 0x7FFF0000. Without the cast, a byte of
  // 0x80 or more could sign-extend over the others.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes.at(at + i));
  return static_cast<int32_t>(v);
}

void PutInt32(std::string& bytes, size_t at, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>(v >> (8 * i));
}

uint16_t GetWord(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(at)) |
                               static_cast<uint8_t>(bytes.at(at + 1)) << 8);
}

void PutWord(std::string& bytes, size_t at, uint16_t value) {
  bytes.at(at) = static_cast<char>(value);
  bytes.at(at + 1) = static_cast<char>(value >> 8);
}

}  // namespace isamtool_test
