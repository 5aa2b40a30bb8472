/*
 * Builds caller files in memory for the tests. File puts a Header first and appends one Record per
 * caller in order, so a caller's place in the vector, counted from 1, is its record number.
 */
#include "tests/tools/rostdump/legacy_fixture.h"

namespace legacy_fixture {
namespace {

// Lowest byte first: 67 in two bytes becomes 0x43 0x00, and a status of -1 becomes four 0xFF
// bytes.
void PutLe(std::string& bytes, size_t offset, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutString(std::string& bytes, size_t offset, size_t maxLength, const std::string& text,
               int lengthByte) {
  bytes[offset] = static_cast<char>(lengthByte >= 0 ? lengthByte : static_cast<int>(text.size()));
  bytes.replace(offset + 1, text.size(), text.substr(0, maxLength));
}

}  // namespace

std::string Header(uint16_t recordLength, size_t size) {
  std::string bytes(size, '\xEE');
  for (size_t i = 0; i < 12 && i < size; ++i) bytes[i] = static_cast<char>(i + 1);
  if (size >= 14) PutLe(bytes, 12, recordLength, 2);
  return bytes;
}

std::string Record(const Caller& caller) {
  std::string bytes(kRecordLength, '#');
  PutLe(bytes, 0, static_cast<uint32_t>(caller.status), 4);
  // The fields adjoin: 4 + 1 + 25 = 30, 30 + 1 + 15 = 46, 46 + 1 + 20 = 67.
  PutString(bytes, 4, 25, caller.name, caller.nameLength);
  PutString(bytes, 30, 15, caller.info, -1);
  PutString(bytes, 46, 20, caller.date, -1);
  return bytes;
}

std::string File(const std::vector<Caller>& callers) {
  std::string bytes = Header(kRecordLength);
  for (const Caller& c : callers) bytes += Record(c);
  return bytes;
}

}  // namespace legacy_fixture
