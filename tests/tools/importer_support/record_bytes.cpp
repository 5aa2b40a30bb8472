/*
 * Converts between numbers and the little-endian bytes of stored records, and blanks or reads the
 * stamp in them so that records written at different times can be compared.
 */
#include "tests/tools/importer_support/record_bytes.h"

#include <cstdio>
#include <ctime>

namespace importer_test {

void PutLittleEndian(std::string& bytes, size_t offset, uint32_t value, size_t size) {
  // The lowest byte goes first: 0x1234 in 2 bytes becomes 34 12. The string must already reach
  // offset + size.
  for (size_t i = 0; i < size; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

uint32_t GetLittleEndian(const std::string& bytes, size_t offset, size_t size) {
  uint32_t value = 0;
  // The cast to uint8_t keeps a byte of 0x80 or more from sign-extending into the higher bits.
  for (size_t i = 0; i < size; ++i)
    value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
  return value;
}

std::string WithoutStamp(std::string record, size_t recordSize, size_t stampOffset) {
  if (record.size() == recordSize) record.replace(stampOffset, kStampSize, kStampSize, '\0');
  return record;
}

std::string StampOf(const std::string& record, size_t stampOffset) {
  char text[32];
  auto word = [&](size_t i) { return GetLittleEndian(record, stampOffset + 2 * i, 2); };
  std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u", word(0), word(1), word(2), word(3),
                word(4), word(5));
  return text;
}

std::string NowStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  return text;
}

bool IsLive(const std::string& record, size_t recordSize) {
  // The size test also rejects the empty string of a failed read.
  return record.size() == recordSize && record.compare(0, 4, std::string(4, '\0')) == 0;
}

}  // namespace importer_test
