/*
 * Builds caller list text and the record bytes expected from it, and reads stored callers back for
 * comparison. The work on stored files goes to the shared importer helpers; kCallers tells them
 * the record size, the keys and how to compute a key, so reading, lookup and verification all rest
 * on one description of the database.
 */
#include "tests/tools/rostload/caller_files.h"

#include <algorithm>
#include <cstring>

#include "common/caller_rec.h"

namespace rostload_test {

std::string Block(const Tags& tags) {
  return "BEGIN-CALLER\r\n" + importer_test::TagLines(tags) + "END-CALLER\r\n";
}

namespace {

struct TextField {
  size_t offset;
  size_t width;
};

// The width leaves out the length byte in front of the text: the name at 35 with width 25 fills
// bytes 35 to 60, and the address starts at 61.
constexpr TextField kTextFields[] = {
    {field::kBusiness, 30},  {field::kName, 25},      {field::kAddress, 25},
    {field::kZip, 10},       {field::kCity, 25},      {field::kState, 18},
    {field::kCountry, 18},   {field::kHomePhone, 25}, {field::kWorkPhone, 25},
    {field::kDataPhone, 25}, {field::kPassword, 12},
};

}  // namespace

ExpectedCaller::ExpectedCaller() : RecordBytes(kRecordSize) {
  for (const TextField& f : kTextFields) {
    // The length byte holds the full width, not 0, because a blank field is stored as a text of
    // blanks.
    bytes_[f.offset] = static_cast<char>(f.width);
    std::fill_n(bytes_.begin() + static_cast<long>(f.offset) + 1, f.width, ' ');
  }
  for (size_t flag :
       {field::kHideAddress, field::kHideHomePhone, field::kHideWorkPhone, field::kHideDataPhone})
    bytes_[flag] = 1;
}

std::string WithoutStamp(std::string record) {
  return importer_test::WithoutStamp(std::move(record), kRecordSize, field::kStoredYear);
}

std::string StampOf(const std::string& record) {
  return importer_test::StampOf(record, field::kStoredYear);
}

namespace {

// `record` must hold at least kRecordSize bytes, as the copy does not check. The key comes from
// CallerKey, so the tests have no key rules of their own to keep in step.
std::string KeyOf(const std::string& record, uint16_t key) {
  CallerRec rec;
  std::memcpy(&rec, record.data(), kRecordSize);
  return CallerKey(rec, static_cast<int16_t>(key));
}

const importer_test::Database kCallers = {.name = "USRSFIL",
                                          .recordSize = kRecordSize,
                                          .keyCount = CallerKeyCount,
                                          .uniqueKeys = 1,
                                          .keyOf = KeyOf};

}  // namespace

bool IsLive(const std::string& record) {
  return importer_test::IsLive(record, kRecordSize);
}

std::string NameOf(const std::string& record) {
  // The cap keeps a length byte above 25 from drawing the address field into the name.
  const size_t length = std::min<size_t>(static_cast<uint8_t>(record[field::kName]), 25);
  return record.substr(field::kName + 1, length);
}

CallerBase ReadCallerBase(const std::string& folder) {
  return importer_test::ReadStoredBase(folder, kCallers);
}

int32_t FindByNameKey(const std::string& folder, const std::string& key) {
  return importer_test::FindByKey(folder, kCallers, 1, key);
}

std::string VerifyCallerBase(const std::string& folder) {
  return importer_test::VerifyStoredBase(folder, kCallers);
}

}  // namespace rostload_test
