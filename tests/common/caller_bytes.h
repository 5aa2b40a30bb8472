// The bytes of a caller record as the record layout fixes them, built
// independently of the code under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/caller_rec.h"

namespace halbtest {

constexpr size_t kCallerBytes = 312;

// Every field of a caller record: where it starts and how wide its value
// is (a text field's characters, after its length byte; a flag, one byte;
// a number, its little-endian bytes), in the order of the record.
struct CallerField {
  size_t offset;
  size_t width;
};
namespace caller_field {
constexpr CallerField kStatus{0, 4};
constexpr CallerField kBusiness{4, 30};
constexpr CallerField kName{35, 25};
constexpr CallerField kAddress{61, 25};
constexpr CallerField kZip{87, 10};
constexpr CallerField kHideAddress{98, 1};
constexpr CallerField kCity{99, 25};
constexpr CallerField kState{125, 18};
constexpr CallerField kCountry{144, 18};
constexpr CallerField kHomePhone{163, 25};
constexpr CallerField kHideHomePhone{189, 1};
constexpr CallerField kWorkPhone{190, 25};
constexpr CallerField kHideWorkPhone{216, 1};
constexpr CallerField kDataPhone{217, 25};
constexpr CallerField kHideDataPhone{243, 1};
constexpr CallerField kPassword{244, 12};
constexpr CallerField kSecurity{257, 2};
constexpr CallerField kAnsi{259, 1};
constexpr CallerField kExpert{260, 1};
constexpr CallerField kAllowedMins{261, 2};
constexpr CallerField kUsedMins{263, 2};
constexpr CallerField kUploads{265, 2};
constexpr CallerField kDownloads{267, 2};
constexpr CallerField kLogons{269, 2};
constexpr CallerField kLastMsgRead{271, 4};
constexpr CallerField kUserFlag{275, 4};
constexpr CallerField kBadLogons{279, 2};
constexpr CallerField kProtocol{281, 2};
constexpr CallerField kDateYear{283, 2};
constexpr CallerField kDateMonth{285, 2};
constexpr CallerField kDateDay{287, 2};
constexpr CallerField kDateHour{289, 2};
constexpr CallerField kDateMinute{291, 2};
constexpr CallerField kDateSecond{293, 2};
constexpr CallerField kStoredYear{295, 2};
constexpr CallerField kStoredMonth{297, 2};
constexpr CallerField kStoredDay{299, 2};
constexpr CallerField kStoredHour{301, 2};
constexpr CallerField kStoredMinute{303, 2};
constexpr CallerField kStoredSecond{305, 2};
constexpr CallerField kSpare{307, 1};
constexpr CallerField kKey{308, 4};
}  // namespace caller_field

constexpr CallerField kCallerTextFields[] = {
    caller_field::kBusiness,  caller_field::kName,      caller_field::kAddress,
    caller_field::kZip,       caller_field::kCity,      caller_field::kState,
    caller_field::kCountry,   caller_field::kHomePhone, caller_field::kWorkPhone,
    caller_field::kDataPhone, caller_field::kPassword};
constexpr CallerField kCallerHideFlags[] = {
    caller_field::kHideAddress, caller_field::kHideHomePhone, caller_field::kHideWorkPhone,
    caller_field::kHideDataPhone};
static_assert(caller_field::kKey.offset + caller_field::kKey.width == kCallerBytes);

inline std::vector<uint8_t> BytesOf(const CallerRec& rec) {
  std::vector<uint8_t> bytes(kCallerBytes);
  std::memcpy(bytes.data(), &rec, kCallerBytes);
  return bytes;
}

// A new caller: zeros, every text field full of blanks, hide flags true.
inline std::vector<uint8_t> DefaultCallerBytes() {
  std::vector<uint8_t> bytes(kCallerBytes, 0);
  for (const CallerField& f : kCallerTextFields) {
    bytes[f.offset] = static_cast<uint8_t>(f.width);
    std::memset(&bytes[f.offset + 1], ' ', f.width);
  }
  for (const CallerField& f : kCallerHideFlags) bytes[f.offset] = 1;
  return bytes;
}

// Puts a text value into a text field of `bytes` the way a stored value
// lies there: the length, the characters, blanks after them.
inline void PutText(std::vector<uint8_t>& bytes, CallerField field, const char* text) {
  const size_t n = std::strlen(text);
  bytes[field.offset] = static_cast<uint8_t>(n);
  std::memset(&bytes[field.offset + 1], ' ', field.width);
  std::memcpy(&bytes[field.offset + 1], text, n);
}

// Puts a number or a flag into its field, little-endian.
inline void Put(std::vector<uint8_t>& bytes, CallerField field, int64_t v) {
  for (size_t i = 0; i < field.width; ++i)
    bytes[field.offset + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xff);
}

}  // namespace halbtest
