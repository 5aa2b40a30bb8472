/*
 * Builds data files byte by byte and checks what a rebuild leaves on disk against them. Tests turn
 * field values into records, wrap these in an old-format file, run the engine with the key builder
 * and progress procedure from here, then compare the result with a new-format image and with index
 * entries computed from the same records. The key builder and the progress procedure report
 * through globals, which SetUp resets before each test. Relative file names rely on the temporary
 * folder that SetUp prepares.
 */
#include "tests/isam/rebuild/rebuild_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/process.h"
#include "tests/support/index_dump.h"

namespace {

// Five four-byte integers at offsets 0 to 16 and the marker byte at 20 make 21.
constexpr size_t kDataHeader = 21;
constexpr size_t kMaxKeyText = 30;
constexpr uint8_t kUnusedHeaderByte = 0xEE;

// Low byte first: 258 is stored as 2, 1, 0, 0 and -1 as four 0xFF bytes. The unsigned cast keeps
// sign bits out of the shift.
void PutInt32(Bytes& b, size_t at, int32_t value) {
  for (size_t i = 0; i < 4; ++i)
    b.at(at + i) = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

// A length byte, then the text, cut to the width: "K1" becomes 2, 'K', '1'. The copy itself is not
// range checked, so the whole field must lie inside the record.
void PutField(Bytes& b, size_t at, size_t width, const std::string& text) {
  size_t length = std::min(text.size(), width);
  b.at(at) = static_cast<uint8_t>(length);
  std::copy_n(text.begin(), length, b.begin() + static_cast<std::ptrdiff_t>(at + 1));
}

// Record numbers count dead records too: with live, erased, live the entries name records 1 and 3.
std::vector<IndexEntry> ExpectedEntries(const std::vector<Bytes>& data, int key, bool duplicates) {
  std::vector<IndexEntry> entries;
  for (size_t i = 0; i < data.size(); ++i) {
    if (!IsLive(data[i])) continue;
    std::string text =
        TestKeyBuilder(data[i].data(), static_cast<int16_t>(key)).substr(0, kMaxKeyText);
    entries.push_back({text, static_cast<int32_t>(i + 1)});
  }
  // Takes back the calls made just above, one per entry, so the counter keeps showing only calls
  // made elsewhere.
  keyBuilderCalls -= static_cast<int>(entries.size());
  std::stable_sort(entries.begin(), entries.end(), [&](const IndexEntry& a, const IndexEntry& b) {
    int order = a.key.compare(b.key);
    return order != 0 ? order < 0 : duplicates && a.record < b.record;
  });
  return entries;
}

}  // namespace

const std::vector<uint8_t> kKeyLengths = {30, 10, 8};
const std::vector<bool> kKeyDuplicates = {false, false, true};
int keyBuilderCalls = 0;
std::vector<ProgressCall> progressCalls;
// 0 never stops a rebuild, because the count is at least 1 when compared.
size_t progressStopAt = 0;

Bytes MakeRecord(const TestRecord& r, int32_t length) {
  Bytes b(static_cast<size_t>(length), 0);
  PutInt32(b, 0, r.status);
  PutField(b, kKeyField[1], kKeyFieldWidth[1], r.key1);
  PutField(b, kKeyField[2], kKeyFieldWidth[2], r.key2);
  PutField(b, kKeyField[3], kKeyFieldWidth[3], r.key3);
  for (size_t i = 0; i < r.payload.size() && kPayload + i < b.size(); ++i)
    b[kPayload + i] = static_cast<uint8_t>(r.payload[i]);
  return b;
}

// An erased record with status -1 is dead, and so is one whose first four bytes hold a free-list
// link such as 7.
bool IsLive(const Bytes& record) {
  return record[0] == 0 && record[1] == 0 && record[2] == 0 && record[3] == 0;
}

KeyDefTable KeyDefs(const std::vector<uint8_t>& lengths, const std::vector<bool>& duplicates) {
  KeyDefTable defs{};
  for (size_t i = 0; i < lengths.size(); ++i)
    defs[i] = IsamKeyDef{lengths[i], static_cast<uint8_t>(duplicates[i] ? 1 : 0)};
  return defs;
}

const IsamKeyDef* TestKeyDefs() {
  // Built once and kept for the whole program, so the returned pointer stays valid.
  static const KeyDefTable defs = KeyDefs(kKeyLengths, kKeyDuplicates);
  return defs.data();
}

std::string TestKeyBuilder(const void* record, int16_t keyNumber) {
  ++keyBuilderCalls;
  if (keyNumber < 1 || keyNumber > 3) return "?";
  const auto* b = static_cast<const uint8_t*>(record);
  size_t at = kKeyField[keyNumber];
  // The stored length is capped at the field width, so a damaged length byte cannot pull in the
  // next field.
  size_t length = std::min<size_t>(b[at], kKeyFieldWidth[keyNumber]);
  return std::string(reinterpret_cast<const char*>(b + at + 1), length);
}

void RecordProgress(int16_t key, int32_t readOrRecord, int32_t written, const void* record,
                    uint16_t recordLength) {
  const auto* b = static_cast<const uint8_t*>(record);
  progressCalls.push_back({key, readOrRecord, written, Bytes(b, b + recordLength)});
  // The call is recorded before the stop, so a stop at call 4 leaves exactly four recorded calls.
  if (progressCalls.size() == progressStopAt) IsamSucceeded = false;
}

// One record length of filler stands before record 1, so record n starts at n * recLen.
Bytes OldDataFile(const std::vector<Bytes>& records, int32_t recLen) {
  Bytes file(static_cast<size_t>(recLen), kUnusedHeaderByte);
  for (const Bytes& r : records) file.insert(file.end(), r.begin(), r.end());
  return file;
}

Bytes NewDataFile(const std::vector<Bytes>& records, int32_t recLen, int32_t keyCount,
                  int32_t firstFree, int32_t freeCount) {
  Bytes file(static_cast<size_t>(recLen), 0);
  PutInt32(file, 0, firstFree);
  PutInt32(file, 4, freeCount);
  // The count includes removed records, which keep their place in the file; freeCount tells how
  // many there are.
  PutInt32(file, 8, static_cast<int32_t>(records.size()));
  PutInt32(file, 12, recLen);
  PutInt32(file, 16, keyCount);
  file[kDataHeader - 1] = 0;  // in-use marker: everything flushed
  for (const Bytes& r : records) file.insert(file.end(), r.begin(), r.end());
  return file;
}

Bytes UnfinishedDataFile(const std::vector<Bytes>& records, int32_t recLen) {
  Bytes file = NewDataFile(records, recLen);
  file[kDataHeader - 1] = 1;
  return file;
}

// A missing file reads as empty; use Exists to tell the two apart.
Bytes ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& name) {
  std::error_code error;
  return std::filesystem::exists(name, error);
}

::testing::AssertionResult IndexesMatch(const std::string& indexFile,
                                        const std::vector<Bytes>& data,
                                        const std::vector<uint8_t>& lengths,
                                        const std::vector<bool>& duplicates) {
  Bytes file = ReadFile(indexFile);
  int32_t rows = 0;
  for (size_t k = 1; k <= lengths.size(); ++k) {
    IndexDump dump = DumpIndex(file, lengths, static_cast<int>(k));
    std::vector<IndexEntry> expected =
        ExpectedEntries(data, static_cast<int>(k), duplicates[k - 1]);
    std::string where = "key " + std::to_string(k) + ": ";
    if (!dump.fault.empty()) return ::testing::AssertionFailure() << where << dump.fault;
    // For a key length of 30 the page size is 62 * 30 + 564 = 2424; for 10 it is 1184.
    if (dump.pageSize != static_cast<int32_t>(62 * lengths[k - 1] + 564) ||
        dump.duplicates != (duplicates[k - 1] ? 1 : 0))
      return ::testing::AssertionFailure() << where << "wrong page size or duplicates flag";
    if (dump.entryCount != static_cast<int32_t>(expected.size()))
      return ::testing::AssertionFailure()
             << where << "entry count " << dump.entryCount << ", expected " << expected.size();
    if (dump.entries != expected) {
      auto failure = ::testing::AssertionFailure() << where << "entries differ; found:";
      for (const IndexEntry& e : dump.entries) failure << " (" << e.key << "," << e.record << ")";
      failure << "; expected:";
      for (const IndexEntry& e : expected) failure << " (" << e.key << "," << e.record << ")";
      return failure;
    }
    rows = std::max(rows, dump.allocated);
  }
  // The index with the most allocated pages sets the file length: 1, 2 and 1 allocated give 2 + 1
  // = 3 rows.
  size_t size = (static_cast<size_t>(rows) + 1) * IndexRowSize(lengths);
  if (file.size() != size)
    return ::testing::AssertionFailure()
           << "index file of " << file.size() << " bytes, expected " << size;
  return ::testing::AssertionSuccess();
}

// The directory iterator's own descriptor is counted too, which cancels out when two counts are
// compared.
size_t OpenFileCount() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

void RebuildTest::SetUp() {
  folder_.emplace();
  current_.emplace(folder_->Path());
  keyBuilderCalls = 0;
  progressCalls.clear();
  progressStopAt = 0;
  platform::SetFreeMemory(-1);
  ASSERT_EQ(BTInitIsam(0, IsamMinimalPool, 8), 8);
  ASSERT_TRUE(IsamSucceeded);
  // Counted after the engine has started, and compared in TearDown before it is released, so files
  // the engine itself holds do not show up as leaks.
  openAtStart_ = OpenFileCount();
}

void RebuildTest::TearDown() {
  EXPECT_EQ(OpenFileCount(), openAtStart_) << "files left open";
  IsamProgressProc = nullptr;
  platform::SetFreeMemory(-1);
  BTReleaseIsam();
  current_.reset();
  folder_.reset();
}

void SaveElsewhereTest::SetUp() {
  RebuildTest::SetUp();
  other_ = std::filesystem::path("/dev/shm") / Dir().filename();
  std::error_code error;
  std::filesystem::create_directories(other_, error);
  WriteFile("PROBE", {});
  // A rename between two devices fails with cross_device_link. Any other outcome, success
  // included, means the case cannot be set up here, and the test is skipped.
  std::filesystem::rename("PROBE", other_ / "PROBE", error);
  if (error != std::errc::cross_device_link) {
    std::filesystem::remove_all(other_, error);
    GTEST_SKIP() << "no second device at /dev/shm";
  }
  std::filesystem::remove("PROBE");
  name_ = "MAIN;KEYS;" + (other_ / "BACKUP").string();
  saved_ = (other_ / "BACKUP.SAV").string();
}

void SaveElsewhereTest::TearDown() {
  std::error_code error;
  // This folder lies outside the test's temporary one, so it needs its own removal; an error, or a
  // folder already gone after a skip, is ignored.
  std::filesystem::remove_all(other_, error);
  RebuildTest::TearDown();
}
