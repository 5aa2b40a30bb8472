// A scratch folder with the engine started, the test record layout with
// its key builder, and builders of the files a rebuild reads and writes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "isam/isam.h"
#include "tests/support/scratch_folder.h"

using Bytes = std::vector<uint8_t>;

// Test record (80 bytes): record status, then three length-prefixed key
// fields (35, 15 and 11 characters) and 12 bytes of payload.
constexpr int32_t kRecLen = 80;
constexpr size_t kKeyField[4] = {0, 4, 40, 56};
constexpr size_t kKeyFieldWidth[4] = {0, 35, 15, 11};
constexpr size_t kPayload = 68;

struct TestRecord {
  std::string key1, key2, key3;
  std::string payload;
  int32_t status = 0;  // non-zero: an erased record
};
Bytes MakeRecord(const TestRecord& r, int32_t length = kRecLen);
bool IsLive(const Bytes& record);

// Key 1: 30 characters, unique; key 2: 10, unique; key 3: 8, duplicates.
extern const std::vector<uint8_t> kKeyLengths;
extern const std::vector<bool> kKeyDuplicates;
using KeyDefTable = std::array<IsamKeyDef, 100>;
KeyDefTable KeyDefs(const std::vector<uint8_t>& lengths, const std::vector<bool>& duplicates);
const IsamKeyDef* TestKeyDefs();

// The key field of the test record; counts its calls.
std::string TestKeyBuilder(const void* record, int16_t keyNumber);
extern int keyBuilderCalls;

// One call of the progress procedure, as it was made.
struct ProgressCall {
  int16_t key;
  int32_t readOrRecord;
  int32_t written;
  Bytes record;
  bool operator==(const ProgressCall&) const = default;
};
extern std::vector<ProgressCall> progressCalls;
extern size_t progressStopAt;  // the call that sets IsamSucceeded false; 0: none
void RecordProgress(int16_t key, int32_t readOrRecord, int32_t written, const void* record,
                    uint16_t recordLength);

// A data file as the rebuild finds it: a header area (which the rebuild
// does not read, so it is filled with a marker) and the records.
Bytes OldDataFile(const std::vector<Bytes>& records, int32_t recLen = kRecLen);
// A data file as a close leaves it: the 21-byte header, zeros to the
// record length, then the records.
Bytes NewDataFile(const std::vector<Bytes>& records, int32_t recLen = kRecLen, int32_t keyCount = 3,
                  int32_t firstFree = -1, int32_t freeCount = 0);
// The same as a rebuild that did not finish leaves it: marked in use, so
// that the fileblock must be rebuilt before it is used.
Bytes UnfinishedDataFile(const std::vector<Bytes>& records, int32_t recLen = kRecLen);

Bytes ReadFile(const std::string& name);
void WriteFile(const std::string& name, const Bytes& bytes);
bool Exists(const std::string& name);

// Every index of the test layout holds exactly the keys of the live
// records of `data` (record numbers from 1), in key order.
::testing::AssertionResult IndexesMatch(const std::string& indexFile,
                                        const std::vector<Bytes>& data,
                                        const std::vector<uint8_t>& lengths = kKeyLengths,
                                        const std::vector<bool>& duplicates = kKeyDuplicates);

// Files the process holds open.
size_t OpenFileCount();

// A scratch folder as the current directory and the engine started as the
// importers start it; the test globals are reset. At the end no file may
// be left open: every path of the rebuild closes what it opened.
class RebuildTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path Dir() const { return folder_->Path(); }

 private:
  std::optional<halbtest::ScratchFolder> folder_;
  std::optional<halbtest::CurrentFolder> current_;
  size_t openAtStart_ = 0;
};

// The save file on another device (/dev/shm), where the rename cannot move
// the data file, so that it is copied. Skipped without a second device.
class SaveElsewhereTest : public RebuildTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path other_;
  std::string name_;   // MAIN;KEYS;<other>/BACKUP
  std::string saved_;  // <other>/BACKUP.SAV
};
