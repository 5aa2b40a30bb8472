// Record bytes as the importers store them: little-endian numbers, texts
// with a length byte before them, and the date and time each stored record
// carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace importer_test {

// The stored date and time: year, month, day, hour, minute and second, one
// 16-bit number each.
constexpr size_t kStampSize = 12;

void PutLittleEndian(std::string& bytes, size_t offset, uint32_t value, size_t size);
uint32_t GetLittleEndian(const std::string& bytes, size_t offset, size_t size);

// The bytes of a record as a test expects them, set field by field. `Self`
// is the program's own record, whose constructor starts the bytes the way
// that program starts a new record.
template <class Self>
class RecordBytes {
 public:
  // The value's length byte and characters; the bytes after them stay.
  Self& Text(size_t offset, const std::string& value) {
    bytes_[offset] = static_cast<char>(value.size());
    bytes_.replace(offset + 1, value.size(), value);
    return self();
  }
  Self& Byte(size_t offset, uint8_t value) {
    bytes_[offset] = static_cast<char>(value);
    return self();
  }
  Self& Int16(size_t offset, int16_t value) {
    PutLittleEndian(bytes_, offset, static_cast<uint16_t>(value), 2);
    return self();
  }
  Self& Int32(size_t offset, int32_t value) {
    PutLittleEndian(bytes_, offset, static_cast<uint32_t>(value), 4);
    return self();
  }
  const std::string& Bytes() const { return bytes_; }

 protected:
  explicit RecordBytes(size_t size) : bytes_(size, '\0') {}
  std::string bytes_;

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

// `record` with the stored date and time at `stampOffset` set to zeros,
// when it is a whole record of `recordSize` bytes.
std::string WithoutStamp(std::string record, size_t recordSize, size_t stampOffset);
// The stored date and time at `stampOffset` as YYYYMMDDhhmmss.
std::string StampOf(const std::string& record, size_t stampOffset);
// The local date and time now, as YYYYMMDDhhmmss.
std::string NowStamp();

// A whole record whose first four bytes, the link of a deleted record, are 0.
bool IsLive(const std::string& record, size_t recordSize);

}  // namespace importer_test
