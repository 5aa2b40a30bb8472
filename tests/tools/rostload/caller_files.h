// The files of a ROSTLOAD run: scratch folders, caller lists, the record
// bytes a caller should have, and the caller database read back with the
// engine's own operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/list_tags.h"
#include "tests/tools/importer_support/record_bytes.h"
#include "tests/tools/importer_support/stored_base.h"

namespace rostload_test {

// One caller block of CALLERS.LST: "BEGIN-CALLER", a "TAG [value]" line per
// pair, "END-CALLER", each line ending with CR LF.
using importer_test::Tags;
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

// The bytes of a caller record, starting from those of a new caller: every
// text field blanks at full width, the four hide flags set, all else 0.
class ExpectedCaller : public importer_test::RecordBytes<ExpectedCaller> {
 public:
  ExpectedCaller();
};

// `record` with its stored date and time set to zeros.
std::string WithoutStamp(std::string record);
// The stored date and time of `record` as YYYYMMDDhhmmss.
std::string StampOf(const std::string& record);
using importer_test::NowStamp;

// The caller database of `folder` as the engine reads it, opened read-only.
using CallerBase = importer_test::StoredBase;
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
