// Caller databases of a known shape, made with the engine in the test
// process, and where their pages lie in the index file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace isamtool_test {

constexpr int32_t kCallerRecordSize = 312;
// Page sizes of the six caller keys (lengths 25, 20, 18, 10, 10, 10).
constexpr int32_t kCallerPageSizes[] = {2114, 1804, 1680, 1184, 1184, 1184};
constexpr int32_t kCallerRowSize = 9150;

// Starts the engine for a single station (once per test program).
void StartEngine();

// USRSFIL in `folder` with `count` callers, stored in a scattered order of
// their names and indexed by all six keys.
void MakeCallerBase(const std::string& folder, int count);
// An empty fileblock `base` of records of `recordLength` bytes and keys of
// (length, duplicates allowed).
void MakeEmptyBase(const std::string& base, int32_t recordLength,
                   const std::vector<std::pair<uint8_t, uint8_t>>& keys);
// Erases record `record` from the database; with `keys`, its six keys too.
void EraseCaller(const std::string& folder, int32_t record, bool keys);
// Erases key k of record `record` alone.
void EraseCallerKey(const std::string& folder, int32_t record, int k);

// Where page p of key k lies in the index file.
inline int64_t PageAt(int k, int32_t p) {
  int64_t slot = 0;
  for (int i = 1; i < k; ++i) slot += kCallerPageSizes[i - 1];
  return int64_t{p} * kCallerRowSize + slot;
}
// Where key k's header lies (row 0).
inline int64_t KeyHeaderAt(int k) {
  return PageAt(k, 0);
}

}  // namespace isamtool_test
