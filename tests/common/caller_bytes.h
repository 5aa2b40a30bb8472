// The bytes of a caller record as the record layout fixes them, built
// independently of the code under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/caller_rec.h"

namespace halbtest {

constexpr size_t kCallerBytes = 312;

struct TextFieldAt {
  size_t offset;
  size_t width;
};
// Business, Name, Address, Zip, City, State, Country, HomePhone, WorkPhone,
// DataPhone, Password.
constexpr TextFieldAt kCallerTextFields[] = {{4, 30},   {35, 25},  {61, 25},  {87, 10},
                                             {99, 25},  {125, 18}, {144, 18}, {163, 25},
                                             {190, 25}, {217, 25}, {244, 12}};
// HideAddress, HideHomePhone, HideWorkPhone, HideDataPhone.
constexpr size_t kCallerHideFlags[] = {98, 189, 216, 243};

inline std::vector<uint8_t> BytesOf(const CallerRec& rec) {
  std::vector<uint8_t> bytes(kCallerBytes);
  std::memcpy(bytes.data(), &rec, kCallerBytes);
  return bytes;
}

// A new caller: zeros, every text field full of blanks, hide flags true.
inline std::vector<uint8_t> DefaultCallerBytes() {
  std::vector<uint8_t> bytes(kCallerBytes, 0);
  for (const TextFieldAt& f : kCallerTextFields) {
    bytes[f.offset] = static_cast<uint8_t>(f.width);
    std::memset(&bytes[f.offset + 1], ' ', f.width);
  }
  for (size_t at : kCallerHideFlags) bytes[at] = 1;
  return bytes;
}

// Puts a text value into a text field of `bytes` the way a stored value
// lies there: the length, the characters, blanks after them.
inline void PutText(std::vector<uint8_t>& bytes, size_t offset, size_t width, const char* text) {
  const size_t n = std::strlen(text);
  bytes[offset] = static_cast<uint8_t>(n);
  std::memset(&bytes[offset + 1], ' ', width);
  std::memcpy(&bytes[offset + 1], text, n);
}

inline void PutLittleEndian(std::vector<uint8_t>& bytes, size_t offset, size_t size, int64_t v) {
  for (size_t i = 0; i < size; ++i) bytes[offset + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xff);
}

}  // namespace halbtest
