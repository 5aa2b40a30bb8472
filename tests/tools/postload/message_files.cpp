/*
 * Writes message lists, builds the record bytes expected from them and reads the stored database
 * back. The functions that open the database hand kMessages to the shared importer helpers, which
 * learn the record size and the keys from it; KeyOf has to give the same text as the index holds,
 * or sound records would not be found.
 */
#include "tests/tools/postload/message_files.h"

#include <algorithm>

namespace postload_test {

using importer_test::GetLittleEndian;

std::string Block(const Message& message) {
  std::string text = message.heading + "\r\n" + importer_test::TagLines(message.tags);
  if (!message.body.empty()) {
    // A message without body lines gets no text block, while a body of one empty string gets a
    // block with a line of six blanks.
    text += "BEGIN-TEXT\r\n";
    for (const std::string& line : message.body) text += "      " + line + "\r\n";
    text += "END-TEXT\r\n";
  }
  return text + "END-MESSAGE\r\n";
}

std::string Numbered(int32_t number, const std::string& subject, const std::string& date) {
  Message m;
  if (number != 0) m.tags.push_back({"MSGNBR", std::to_string(number)});
  m.tags.push_back({"SUBJECT", subject});
  if (!date.empty()) m.tags.push_back({"DATESTR", date});
  return Block(m);
}

ExpectedMessage::ExpectedMessage() : RecordBytes(kRecordSize) {}

// Line i starts at 145 + 81 * i, so the second is at 226. The 25th ends at 2170, the end of the
// record, so more lines do not fit.
ExpectedMessage& ExpectedMessage::Lines(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i)
    Text(field::kTextLines + i * field::kTextLineSize, lines[i]);
  return Int16(field::kTextLineCount, static_cast<int16_t>(lines.size()));
}

// The cast keeps all 16 bits: a year of 65535 is passed on as -1, with the same two bytes.
ExpectedMessage& ExpectedMessage::Date(const std::vector<uint16_t>& date) {
  for (size_t i = 0; i < date.size(); ++i)
    Int16(field::kDateYear + 2 * i, static_cast<int16_t>(date[i]));
  return *this;
}

std::string WithoutStamp(std::string record) {
  return importer_test::WithoutStamp(std::move(record), kRecordSize, field::kStoredYear);
}

std::string StampOf(const std::string& record) {
  return importer_test::StampOf(record, field::kStoredYear);
}

std::string SubjectOf(const std::string& record) {
  // The length byte is read unsigned and capped at 25, so a damaged one cannot pull in the fields
  // from offset 86 on.
  const size_t length = std::min<size_t>(static_cast<uint8_t>(record[field::kSubject]), 25);
  return record.substr(field::kSubject + 1, length);
}

int32_t NumberOf(const std::string& record) {
  return static_cast<int32_t>(GetLittleEndian(record, field::kMsgNbr, 4));
}

bool IsLive(const std::string& record) {
  return importer_test::IsLive(record, kRecordSize);
}

namespace {

std::string TwoDigitsOf(uint32_t n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

// The keys as the host builds them: the number right-aligned in 10, and
// the date's six values with a 0 before a single digit.
std::string KeyOf(const std::string& record, uint16_t key) {
  if (key == 1) {
    // Number 42 becomes eight blanks and "42". The size test keeps the unsigned subtraction from
    // wrapping for a text longer than ten, such as -2147483648.
    std::string number = std::to_string(NumberOf(record));
    return std::string(number.size() < 10 ? 10 - number.size() : 0, ' ') + number;
  }
  // 1993, 1, 1, 0, 0, 0 gives 19930101000000. Values of three digits are not cut, so a month of
  // 100 makes the key longer.
  std::string date;
  for (size_t i = 0; i < 6; ++i)
    date += TwoDigitsOf(GetLittleEndian(record, field::kDateYear + 2 * i, 2));
  return date;
}

// Neither key holds two records: the rebuild drops a second one.
const importer_test::Database kMessages = {
    .name = "MAILFIL", .recordSize = kRecordSize, .keyCount = 2, .uniqueKeys = 2, .keyOf = KeyOf};

}  // namespace

MailBase ReadMailBase(const std::string& folder) {
  return importer_test::ReadStoredBase(folder, kMessages);
}

std::vector<std::string> StoredSubjects(const std::string& folder) {
  std::vector<std::string> subjects;
  for (const std::string& record : ReadMailBase(folder).records)
    if (IsLive(record)) subjects.push_back(SubjectOf(record));
  return subjects;
}

int32_t FindByKey(const std::string& folder, uint16_t key, const std::string& text) {
  return importer_test::FindByKey(folder, kMessages, key, text);
}

std::string VerifyMailBase(const std::string& folder) {
  return importer_test::VerifyStoredBase(folder, kMessages);
}

}  // namespace postload_test
