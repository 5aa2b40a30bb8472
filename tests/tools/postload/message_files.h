// The files of a POSTLOAD run: scratch folders, message lists, the record
// bytes a message should have, and the message database read back with the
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

namespace postload_test {

// One message block of MESSAGES.LST: the heading, a "   TAG [value]" line
// per tag, the body between BEGIN-TEXT and END-TEXT when there is one (each
// body line after its six-blank margin), END-MESSAGE; CR LF line ends.
using importer_test::Tags;
struct Message {
  Tags tags = {};
  std::vector<std::string> body = {};
  std::string heading = "BEGIN-MESSAGE";
};
std::string Block(const Message& message);
// A block with MSGNBR `number` (none when 0), a subject and DATESTR `date`
// (none when empty).
std::string Numbered(int32_t number, const std::string& subject, const std::string& date = "");

// Offsets of the message record's fields.
namespace field {
constexpr size_t kMsgNbr = 4, kToName = 8, kFromName = 34, kSubject = 60, kThread = 86;
constexpr size_t kChild = 90, kConferLvl = 94, kPrivate = 96, kDeleted = 97, kReceived = 98;
constexpr size_t kDateYear = 119, kDateMonth = 121, kDateDay = 123, kDateHour = 125;
constexpr size_t kDateMin = 127, kDateSec = 129, kStoredYear = 131, kTextLineCount = 143;
constexpr size_t kTextLines = 145, kTextLineSize = 81;
}  // namespace field
constexpr size_t kRecordSize = 2170;

// The bytes of a message record, starting from a cleared record (all 0).
class ExpectedMessage : public importer_test::RecordBytes<ExpectedMessage> {
 public:
  ExpectedMessage();
  // The text lines, one after the other, and their count.
  ExpectedMessage& Lines(const std::vector<std::string>& lines);
  // Year, month, day, hour, minute, second.
  ExpectedMessage& Date(const std::vector<uint16_t>& date);
};

// `record` with its stored date and time set to zeros.
std::string WithoutStamp(std::string record);
// The stored date and time of `record` as YYYYMMDDhhmmss.
std::string StampOf(const std::string& record);
using importer_test::NowStamp;

// The subject of a record, without its length byte.
std::string SubjectOf(const std::string& record);
int32_t NumberOf(const std::string& record);
bool IsLive(const std::string& record);

// The message database of `folder` as the engine reads it, opened read-only.
using MailBase = importer_test::StoredBase;
MailBase ReadMailBase(const std::string& folder);
// The subjects of the live records in record order.
std::vector<std::string> StoredSubjects(const std::string& folder);

// The record number that key `key` (1 number, 2 date) finds for `text` in
// `folder`'s index, or 0.
int32_t FindByKey(const std::string& folder, uint16_t key, const std::string& text);

// Empty when the database of `folder` opens, has no saved file beside it,
// and every live record is found by both of its keys; else what is wrong.
std::string VerifyMailBase(const std::string& folder);

}  // namespace postload_test
