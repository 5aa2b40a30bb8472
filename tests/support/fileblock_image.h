// The content of a fileblock read straight from its files by their
// on-disk layout, independent of the engine, with every invariant that a
// sound fileblock keeps checked on the way.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct KeyImage {
  std::vector<uint8_t> header;                           // the 26 header bytes
  std::map<int32_t, std::vector<uint8_t>> pages;         // tree pages, as written
  std::vector<int32_t> freeChain;                        // from the first free
  std::vector<std::pair<std::string, int32_t>> entries;  // in key order
  bool operator==(const KeyImage&) const = default;
};

struct FileBlockImage {
  std::vector<uint8_t> dataHeader;                  // the 21 header bytes
  std::vector<int32_t> freeRecords;                 // the data free chain
  std::map<int32_t, std::vector<uint8_t>> records;  // live records
  std::vector<KeyImage> keys;                       // key k at k - 1
  bool operator==(const FileBlockImage&) const = default;
};

// Reads `base`.DAT and `base`.IX; every broken invariant is added to
// `problems` (free chains that leave the file, loop or miscount, a live
// record without status 0, pages out of order, underfull or at different
// depths, a page both in a tree and free, entry counts that differ).
FileBlockImage ReadFileBlockImage(const std::string& base, std::vector<std::string>& problems);
