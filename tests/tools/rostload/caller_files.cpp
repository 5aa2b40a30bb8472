#include "tests/tools/rostload/caller_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/caller_rec.h"
#include "isam/isam.h"

namespace rostload_test {

std::string Block(const Tags& tags) {
  std::string text = "BEGIN-CALLER\r\n";
  for (const auto& [tag, value] : tags) text += "   " + tag + " [" + value + "]\r\n";
  return text + "END-CALLER\r\n";
}

namespace {

struct TextField {
  size_t offset;
  size_t width;
};

constexpr TextField kTextFields[] = {
    {field::kBusiness, 30},  {field::kName, 25},      {field::kAddress, 25},
    {field::kZip, 10},       {field::kCity, 25},      {field::kState, 18},
    {field::kCountry, 18},   {field::kHomePhone, 25}, {field::kWorkPhone, 25},
    {field::kDataPhone, 25}, {field::kPassword, 12},
};

void PutLittleEndian(std::string& bytes, size_t offset, uint32_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

ExpectedCaller::ExpectedCaller() : bytes_(kRecordSize, '\0') {
  for (const TextField& f : kTextFields) {
    bytes_[f.offset] = static_cast<char>(f.width);
    std::fill_n(bytes_.begin() + static_cast<long>(f.offset) + 1, f.width, ' ');
  }
  for (size_t flag :
       {field::kHideAddress, field::kHideHomePhone, field::kHideWorkPhone, field::kHideDataPhone})
    bytes_[flag] = 1;
}

ExpectedCaller& ExpectedCaller::Text(size_t offset, const std::string& value) {
  bytes_[offset] = static_cast<char>(value.size());
  bytes_.replace(offset + 1, value.size(), value);
  return *this;
}

ExpectedCaller& ExpectedCaller::Byte(size_t offset, uint8_t value) {
  bytes_[offset] = static_cast<char>(value);
  return *this;
}

ExpectedCaller& ExpectedCaller::Int16(size_t offset, int16_t value) {
  PutLittleEndian(bytes_, offset, static_cast<uint16_t>(value), 2);
  return *this;
}

ExpectedCaller& ExpectedCaller::Int32(size_t offset, int32_t value) {
  PutLittleEndian(bytes_, offset, static_cast<uint32_t>(value), 4);
  return *this;
}

std::string WithoutStamp(std::string record) {
  if (record.size() == kRecordSize)
    record.replace(field::kStoredYear, kStampSize, kStampSize, '\0');
  return record;
}

std::string StampOf(const std::string& record) {
  char text[32];
  auto word = [&](size_t i) {
    const size_t at = field::kStoredYear + 2 * i;
    return static_cast<unsigned>(static_cast<uint8_t>(record[at]) |
                                 static_cast<uint8_t>(record[at + 1]) << 8);
  };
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

// The caller fileblock of a folder, open read-only while in scope.
class OpenCallers {
 public:
  explicit OpenCallers(const std::string& folder) {
    StartEngineOnce();
    BTOpenFileBlock(fb_, folder + "/USRSFIL.DAT", true, false, false, false);
    error_ = IsamSucceeded ? 0 : IsamErrorNum;
  }
  ~OpenCallers() {
    if (fb_ != nullptr) BTCloseFileBlock(fb_);
  }
  FileBlock fb() const { return fb_; }
  int16_t error() const { return error_; }

 private:
  FileBlock fb_ = nullptr;
  int16_t error_ = 0;
};

int32_t AllocatedRecords(const std::string& folder) {
  const std::string header = ReadFile(folder + "/USRSFIL.DAT");
  if (header.size() < kAllocatedOffset + 4) return 0;
  int32_t allocated;
  std::memcpy(&allocated, header.data() + kAllocatedOffset, sizeof allocated);
  return allocated;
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

std::string KeyOf(const std::string& record, int16_t key) {
  CallerRec rec;
  std::memcpy(&rec, record.data(), kRecordSize);
  return CallerKey(rec, key);
}

}  // namespace

bool IsLive(const std::string& record) {
  return record.size() == kRecordSize && record.compare(0, 4, std::string(4, '\0')) == 0;
}

std::string NameOf(const std::string& record) {
  const size_t length = std::min<size_t>(static_cast<uint8_t>(record[field::kName]), 25);
  return record.substr(field::kName + 1, length);
}

CallerBase ReadCallerBase(const std::string& folder) {
  CallerBase base;
  OpenCallers callers(folder);
  base.openError = callers.error();
  base.opened = callers.fb() != nullptr;
  if (!base.opened) return base;
  base.live = BTLiveRecordCount(callers.fb());
  const int32_t allocated = AllocatedRecords(folder);
  for (int32_t r = 1; r <= allocated; ++r) base.records.push_back(ReadRecord(callers.fb(), r));
  return base;
}

int32_t FindByNameKey(const std::string& folder, const std::string& key) {
  OpenCallers callers(folder);
  return callers.fb() == nullptr ? 0 : Locate(callers.fb(), 1, key);
}

std::string VerifyCallerBase(const std::string& folder) {
  if (FileExists(folder + "/USRSFIL.SAV")) return "USRSFIL.SAV is left";
  OpenCallers callers(folder);
  if (callers.fb() == nullptr) return "open failed with " + std::to_string(callers.error());
  const int32_t allocated = AllocatedRecords(folder);
  int32_t live = 0;
  for (int32_t r = 1; r <= allocated; ++r) {
    const std::string record = ReadRecord(callers.fb(), r);
    if (!IsLive(record)) continue;
    ++live;
    for (int16_t k = 1; k <= static_cast<int16_t>(CallerKeyCount); ++k) {
      const int32_t found = Locate(callers.fb(), static_cast<uint16_t>(k), KeyOf(record, k));
      const bool right = k == 1 ? found == r : found != 0 && found <= r;
      if (!right) return "record " + std::to_string(r) + " not found by key " + std::to_string(k);
    }
  }
  if (live != BTLiveRecordCount(callers.fb())) return "live count differs";
  return "";
}

}  // namespace rostload_test
