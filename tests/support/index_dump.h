// Reads an index file straight from its bytes: the header of one key and
// its entries in tree order, found by walking the pages from the root.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IndexEntry {
  std::string key;
  int32_t record;
  bool operator==(const IndexEntry&) const = default;
};

struct IndexDump {
  int32_t firstFree = 0;
  int32_t freeCount = 0;
  int32_t allocated = 0;
  int32_t pageSize = 0;
  int32_t root = 0;
  uint8_t duplicates = 0;
  int32_t entryCount = 0;
  std::vector<IndexEntry> entries;  // in tree order
  std::string fault;                // empty when the pages were well formed
};

// keyLengths: the key length of every key of the fileblock, key 1 first.
IndexDump DumpIndex(const std::vector<uint8_t>& file, const std::vector<uint8_t>& keyLengths,
                    int key);

// The row size of an index file with these key lengths.
size_t IndexRowSize(const std::vector<uint8_t>& keyLengths);
