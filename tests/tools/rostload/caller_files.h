// The files of a ROSTLOAD run: scratch folders, caller lists, the record
// bytes a caller should have, and the caller database read back with the
// engine's own operations.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/importer_support/scratch_files.h"

namespace rostload_test {

using importer_test::FileExists;
using importer_test::FolderEntries;
using importer_test::ReadFile;
using importer_test::TempFolder;
using importer_test::WriteFile;

// One caller block of CALLERS.LST: "BEGIN-CALLER", a "TAG [value]" line per
// pair, "END-CALLER", each line ending with CR LF.
using Tags = std::vector<std::pair<std::string, std::string>>;
std::string Block(const Tags& tags);

// Offsets and widths of the caller record's fields.
namespace field {
constexpr size_t kBusiness = 4, kName = 35, kAddress = 61, kZip = 87, kHideAddress = 98;
constexpr size_t kCity = 99, kState = 125, kCountry = 144, kHomePhone = 163;
constexpr size_t kHideHomePhone = 189, kWorkPhone = 190, kHideWorkPhone = 216;
constexpr size_t kDataPhone = 217, kHideDataPhone = 243, kPassword = 244, kSecurity = 257;
constexpr size_t kAnsi = 259, kExpert = 260, kAllowedMins = 261, kUsedMins = 263;
constexpr size_t kUploads = 265, kDownloads = 267, kLogons = 269, kLastMsgRead = 271;
constexpr size_t kUserFlag = 275, kBadLogons = 279, kProtocol = 281, kDateYear = 283;
constexpr size_t kDateMonth = 285, kDateDay = 287, kDateHour = 289, kDateMin = 291;
constexpr size_t kDateSec = 293, kStoredYear = 295, kStoredSec = 305, kSpare = 307, kKey = 308;
}  // namespace field
constexpr size_t kRecordSize = 312;
constexpr size_t kStampSize = 12;

// The bytes of a caller record, starting from those of a new caller: every
// text field blanks at full width, the four hide flags set, all else 0.
class ExpectedCaller {
 public:
  ExpectedCaller();
  // The value's length byte and characters; the blanks after it stay.
  ExpectedCaller& Text(size_t offset, const std::string& value);
  ExpectedCaller& Byte(size_t offset, uint8_t value);
  ExpectedCaller& Int16(size_t offset, int16_t value);
  ExpectedCaller& Int32(size_t offset, int32_t value);
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// `record` with its stored date and time set to zeros.
std::string WithoutStamp(std::string record);
// The stored date and time of `record` as YYYYMMDDhhmmss.
std::string StampOf(const std::string& record);
// The local date and time now, as YYYYMMDDhhmmss.
std::string NowStamp();

// The caller database of `folder` as the engine reads it, opened read-only.
struct CallerBase {
  bool opened = false;
  int16_t openError = 0;
  int32_t live = 0;                  // BTLiveRecordCount
  std::vector<std::string> records;  // records 1 to the last in the data file
};
CallerBase ReadCallerBase(const std::string& folder);

// The record number key 1 (the name key) finds in `folder`'s index, or 0.
int32_t FindByNameKey(const std::string& folder, const std::string& key);

// Empty when the database of `folder` opens, has no saved file beside it,
// and every live record is found by each of its six keys (itself by the
// unique key 1); else what is wrong.
std::string VerifyCallerBase(const std::string& folder);

// The name of a live record.
std::string NameOf(const std::string& record);
bool IsLive(const std::string& record);

}  // namespace rostload_test
