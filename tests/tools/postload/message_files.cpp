#include "tests/tools/postload/message_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "isam/isam.h"

namespace postload_test {

std::string Block(const Message& message) {
  std::string text = message.heading + "\r\n";
  for (const auto& [tag, value] : message.tags) text += "   " + tag + " [" + value + "]\r\n";
  if (!message.body.empty()) {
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

namespace {

void PutLittleEndian(std::string& bytes, size_t offset, uint32_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

uint32_t GetLittleEndian(const std::string& bytes, size_t offset, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i)
    value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
  return value;
}

}  // namespace

ExpectedMessage::ExpectedMessage() : bytes_(kRecordSize, '\0') {}

ExpectedMessage& ExpectedMessage::Text(size_t offset, const std::string& value) {
  bytes_[offset] = static_cast<char>(value.size());
  bytes_.replace(offset + 1, value.size(), value);
  return *this;
}

ExpectedMessage& ExpectedMessage::Byte(size_t offset, uint8_t value) {
  bytes_[offset] = static_cast<char>(value);
  return *this;
}

ExpectedMessage& ExpectedMessage::Int16(size_t offset, int16_t value) {
  PutLittleEndian(bytes_, offset, static_cast<uint16_t>(value), 2);
  return *this;
}

ExpectedMessage& ExpectedMessage::Int32(size_t offset, int32_t value) {
  PutLittleEndian(bytes_, offset, static_cast<uint32_t>(value), 4);
  return *this;
}

ExpectedMessage& ExpectedMessage::Lines(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i)
    Text(field::kTextLines + i * field::kTextLineSize, lines[i]);
  return Int16(field::kTextLineCount, static_cast<int16_t>(lines.size()));
}

ExpectedMessage& ExpectedMessage::Date(const std::vector<uint16_t>& date) {
  for (size_t i = 0; i < date.size(); ++i)
    Int16(field::kDateYear + 2 * i, static_cast<int16_t>(date[i]));
  return *this;
}

std::string WithoutStamp(std::string record) {
  if (record.size() == kRecordSize)
    record.replace(field::kStoredYear, kStampSize, kStampSize, '\0');
  return record;
}

std::string StampOf(const std::string& record) {
  char text[32];
  auto word = [&](size_t i) { return GetLittleEndian(record, field::kStoredYear + 2 * i, 2); };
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

std::string SubjectOf(const std::string& record) {
  const size_t length = std::min<size_t>(static_cast<uint8_t>(record[field::kSubject]), 25);
  return record.substr(field::kSubject + 1, length);
}

int32_t NumberOf(const std::string& record) {
  return static_cast<int32_t>(GetLittleEndian(record, field::kMsgNbr, 4));
}

bool IsLive(const std::string& record) {
  return record.size() == kRecordSize && record.compare(0, 4, std::string(4, '\0')) == 0;
}

namespace {

constexpr int32_t kMinimalPool = 0x40000000;
constexpr uint16_t kEmsBuffers = 8;
constexpr size_t kAllocatedOffset = 8;

void StartEngineOnce() {
  static bool started = false;
  if (started) return;
  BTInitIsam(0, kMinimalPool, kEmsBuffers);
  started = IsamSucceeded;
}

// The message fileblock of a folder, open read-only while in scope.
class OpenMessages {
 public:
  explicit OpenMessages(const std::string& folder) {
    StartEngineOnce();
    BTOpenFileBlock(fb_, folder + "/MAILFIL.DAT", true, false, false, false);
    error_ = IsamSucceeded ? 0 : IsamErrorNum;
  }
  ~OpenMessages() {
    if (fb_ != nullptr) BTCloseFileBlock(fb_);
  }
  FileBlock fb() const { return fb_; }
  int16_t error() const { return error_; }

 private:
  FileBlock fb_ = nullptr;
  int16_t error_ = 0;
};

int32_t AllocatedRecords(const std::string& folder) {
  const std::string header = ReadFile(folder + "/MAILFIL.DAT");
  if (header.size() < kAllocatedOffset + 4) return 0;
  return static_cast<int32_t>(GetLittleEndian(header, kAllocatedOffset, 4));
}

std::string ReadRecord(FileBlock fb, int32_t number) {
  std::string record(kRecordSize, '\0');
  BTReadRecord(fb, number, record.data(), false);
  return IsamSucceeded ? record : std::string();
}

int32_t Locate(FileBlock fb, uint16_t key, const std::string& text) {
  int32_t found = 0;
  BTResetKeyPath(fb, key);
  BTLocateKey(fb, key, found, text);
  return IsamSucceeded ? found : 0;
}

std::string TwoDigitsOf(uint32_t n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

// The keys as the host builds them: the number right-aligned in 10, and
// the date's six values with a 0 before a single digit.
std::string KeyOf(const std::string& record, uint16_t key) {
  if (key == 1) {
    std::string number = std::to_string(NumberOf(record));
    return std::string(number.size() < 10 ? 10 - number.size() : 0, ' ') + number;
  }
  std::string date;
  for (size_t i = 0; i < 6; ++i)
    date += TwoDigitsOf(GetLittleEndian(record, field::kDateYear + 2 * i, 2));
  return date;
}

}  // namespace

MailBase ReadMailBase(const std::string& folder) {
  MailBase base;
  OpenMessages messages(folder);
  base.openError = messages.error();
  base.opened = messages.fb() != nullptr;
  if (!base.opened) return base;
  base.live = BTLiveRecordCount(messages.fb());
  const int32_t allocated = AllocatedRecords(folder);
  for (int32_t r = 1; r <= allocated; ++r) base.records.push_back(ReadRecord(messages.fb(), r));
  return base;
}

std::vector<std::string> StoredSubjects(const std::string& folder) {
  std::vector<std::string> subjects;
  for (const std::string& record : ReadMailBase(folder).records)
    if (IsLive(record)) subjects.push_back(SubjectOf(record));
  return subjects;
}

int32_t FindByKey(const std::string& folder, uint16_t key, const std::string& text) {
  OpenMessages messages(folder);
  return messages.fb() == nullptr ? 0 : Locate(messages.fb(), key, text);
}

std::string VerifyMailBase(const std::string& folder) {
  if (FileExists(folder + "/MAILFIL.SAV")) return "MAILFIL.SAV is left";
  OpenMessages messages(folder);
  if (messages.fb() == nullptr) return "open failed with " + std::to_string(messages.error());
  const int32_t allocated = AllocatedRecords(folder);
  int32_t live = 0;
  for (int32_t r = 1; r <= allocated; ++r) {
    const std::string record = ReadRecord(messages.fb(), r);
    if (!IsLive(record)) continue;
    ++live;
    for (uint16_t k = 1; k <= 2; ++k)
      if (Locate(messages.fb(), k, KeyOf(record, k)) != r)
        return "record " + std::to_string(r) + " not found by key " + std::to_string(k);
  }
  if (live != BTLiveRecordCount(messages.fb())) return "live count differs";
  return "";
}

}  // namespace postload_test
