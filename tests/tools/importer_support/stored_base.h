// An importer's database as the engine reads it, opened read-only the way
// the host opens it, and the header of a data file for tests that lay one
// down themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace importer_test {

// What the read-back needs to know of one program's database.
struct Database {
  std::string name;     // "NAME": the files NAME.DAT, NAME.IX and NAME.SAV
  size_t recordSize;    // bytes of a record
  uint16_t keyCount;    // keys 1 to keyCount
  uint16_t uniqueKeys;  // keys 1 to uniqueKeys find only their own record
  // Key `key` of a live record, built the way the host builds it.
  std::string (*keyOf)(const std::string& record, uint16_t key);
};

struct StoredBase {
  bool opened = false;
  int16_t openError = 0;
  int32_t live = 0;                  // BTLiveRecordCount
  std::vector<std::string> records;  // records 1 to the last in the data file
};
StoredBase ReadStoredBase(const std::string& folder, const Database& db);

// The record number that key `key` finds for `text` in `folder`'s index, or 0.
int32_t FindByKey(const std::string& folder, const Database& db, uint16_t key,
                  const std::string& text);

// Empty when the database of `folder` opens, has no saved file beside it,
// and every live record is found by each of its keys (a key that is not
// unique may find an earlier record with the same key); else what is wrong.
std::string VerifyStoredBase(const std::string& folder, const Database& db);

// A data file header: first free, free count, allocated, record length,
// key count, in-use marker.
std::string DataHeader(size_t recordSize, int32_t allocated, int32_t keyCount);

}  // namespace importer_test
