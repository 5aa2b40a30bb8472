/*
 * Reads a database through the ISAM engine and compares the records in the data file with the
 * record numbers its keys give. Each public reader holds a scoped fileblock, which starts the
 * engine if needed and is closed when the reader returns. The loops run from record 1 to the
 * allocated count, taken straight from the data file's header and not asked of the engine.
 * Problems come back as values or text, so the calling test decides what fails.
 */
#include "tests/tools/importer_support/stored_base.h"

#include <cstring>

#include "isam/isam.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/record_bytes.h"

namespace importer_test {
namespace {

constexpr int32_t kMinimalPool = IsamMinimalPool;
constexpr uint16_t kEmsBuffers = 8;
constexpr size_t kAllocatedOffset = 8;
constexpr size_t kHeaderSize = 21;

void StartEngineOnce() {
  // Becomes true only after a successful start, so a failed one is tried again at the next open.
  static bool started = false;
  if (started) return;
  BTInitIsam(0, kMinimalPool, kEmsBuffers);
  started = IsamSucceeded;
}

// The fileblock of a database, open read-only while in scope.
class OpenBase {
 public:
  OpenBase(const std::string& folder, const Database& db) {
    StartEngineOnce();
    BTOpenFileBlock(fb_, folder + "/" + db.name + ".DAT", true, false, false, false);
    error_ = IsamSucceeded ? 0 : IsamErrorNum;
  }
  ~OpenBase() {
    if (fb_ != nullptr) BTCloseFileBlock(fb_);
  }
  FileBlock fb() const { return fb_; }
  int16_t error() const { return error_; }

 private:
  FileBlock fb_ = nullptr;
  int16_t error_ = 0;
};

int32_t AllocatedRecords(const std::string& folder, const Database& db) {
  const std::string header = halbtest::ReadFile(folder + "/" + db.name + ".DAT");
  // A file under 12 bytes cannot hold the field and counts as no records, so the callers' loops do
  // not run.
  if (header.size() < kAllocatedOffset + 4) return 0;
  return static_cast<int32_t>(GetLittleEndian(header, kAllocatedOffset, 4));
}

std::string ReadRecord(FileBlock fb, const Database& db, int32_t number) {
  std::string record(db.recordSize, '\0');
  BTReadRecord(fb, number, record.data(), false);
  return IsamSucceeded ? record : std::string();
}

int32_t Locate(FileBlock fb, uint16_t key, const std::string& text) {
  int32_t found = 0;
  BTResetKeyPath(fb, key);
  BTLocateKey(fb, key, found, text);
  return IsamSucceeded ? found : 0;
}

}  // namespace

StoredBase ReadStoredBase(const std::string& folder, const Database& db) {
  StoredBase base;
  OpenBase open(folder, db);
  base.openError = open.error();
  base.opened = open.fb() != nullptr;
  if (!base.opened) return base;
  base.live = BTLiveRecordCount(open.fb());
  const int32_t allocated = AllocatedRecords(folder, db);
  // An unreadable record goes in as an empty string, so that records[r - 1] stays record r.
  for (int32_t r = 1; r <= allocated; ++r) base.records.push_back(ReadRecord(open.fb(), db, r));
  return base;
}

int32_t FindByKey(const std::string& folder, const Database& db, uint16_t key,
                  const std::string& text) {
  OpenBase open(folder, db);
  return open.fb() == nullptr ? 0 : Locate(open.fb(), key, text);
}

std::string VerifyStoredBase(const std::string& folder, const Database& db) {
  if (halbtest::FileExists(folder + "/" + db.name + ".SAV")) return db.name + ".SAV is left";
  OpenBase open(folder, db);
  if (open.fb() == nullptr) return "open failed with " + std::to_string(open.error());
  const int32_t allocated = AllocatedRecords(folder, db);
  int32_t live = 0;
  for (int32_t r = 1; r <= allocated; ++r) {
    const std::string record = ReadRecord(open.fb(), db, r);
    if (!IsLive(record, db.recordSize)) continue;
    ++live;
    for (uint16_t k = 1; k <= db.keyCount; ++k) {
      const int32_t found = Locate(open.fb(), k, db.keyOf(record, k));
      // If records 3 and 7 share a key that is not unique, finding 3 is right for both; finding 7
      // for record 3 is an error, as is 0.
      const bool right = k <= db.uniqueKeys ? found == r : found != 0 && found <= r;
      if (!right) return "record " + std::to_string(r) + " not found by key " + std::to_string(k);
    }
  }
  // An unreadable record comes back empty and was skipped above as not live, so it shows up here
  // as a difference.
  if (live != BTLiveRecordCount(open.fb())) return "live count differs";
  return "";
}

std::string DataHeader(size_t recordSize, int32_t allocated, int32_t keyCount) {
  std::string header(kHeaderSize, '\0');
  // Five 4-byte numbers fill 20 of the 21 bytes and the last byte stays 0; the allocated count,
  // third, lands at offset 8, where AllocatedRecords reads it.
  const int32_t fields[] = {-1, 0, allocated, static_cast<int32_t>(recordSize), keyCount};
  std::memcpy(header.data(), fields, sizeof fields);
  return header;
}

}  // namespace importer_test
