// The bottom-up build of one index from its entries in key order: the
// leaves first, then each level above them, every page written once and
// in ascending page number, so that the tree is as the key operations
// leave one (every page but the root 31 to 62 items, all leaves at one
// depth) with room left in each page for later inserts.
#pragma once

#include <cstdint>
#include <cstring>

#include "isam/fileblock/fileblock.h"

namespace isam {

// Items per page that the build aims at, ten free: the inserts that follow
// a rebuild (bench/rebuild/fill_bench: a tenth more random keys) then
// split almost no page, and run 1.3 to 1.7 times as fast as into full
// pages; fewer items would only make the tree larger.
constexpr uint16_t kSortedFill = 52;

// The rows the build gathers before writing them out together.
constexpr uint32_t kSortedRowBufferBytes = 256 * 1024;
// Memory the build takes: those rows and, well within the rest, one page.
constexpr uint32_t kSortedWriteBytes = kSortedRowBufferBytes + 4096;

// One entry of an index being built: the key text, zeros past its length.
struct SortEntry {
  int32_t record;
  uint8_t length;
  uint8_t key[kMaxKeyLength];
};

// The key order of the engine: unsigned bytes, then the shorter text
// first, then record numbers (which only an index with duplicates holds
// twice for one text). Inline, so that the sort of a rebuild's entries
// compares without a call for each pair.
inline bool SortsBefore(const SortEntry& a, const SortEntry& b) {
  // Zeros past the length make the whole-field comparison agree with the
  // byte-by-byte one; equal fields leave the length to decide.
  int c = std::memcmp(a.key, b.key, kMaxKeyLength);
  if (c != 0) return c < 0;
  if (a.length != b.length) return a.length < b.length;
  return a.record < b.record;
}

// Writes key k's tree from `count` entries in key order, each one entry of
// the index. REQUIRES: key k's tree is empty and owns no page.
// False with the error set when a write fails.
bool BuildSortedIndex(FileBlock fb, uint16_t k, const SortEntry* entries, uint32_t count,
                      uint16_t fill = kSortedFill);

}  // namespace isam
