// Index pages and key headers as the page pool and the B-tree see them.
//
// On disk a page of key length L is a 6-byte header (item count word,
// leftmost child int32) followed by n items of L + 9 bytes (record number,
// child page, length byte, L characters). In a page buffer the items lie
// at a fixed spacing of 39 bytes whatever L is, item i at 6 + (i-1) * 39.
#pragma once

#include <cstdint>

#include "isam/fileblock/fileblock.h"

namespace isam {

constexpr uint32_t kPageHeaderSize = 6;
constexpr uint32_t kItemSpacing = 39;
constexpr uint16_t kMaxItems = 62;
constexpr uint32_t kItemFixedSize = 9;
constexpr uint32_t kPageSizeBase = 564;
constexpr uint32_t kItemRecordOffset = 0;
constexpr uint32_t kItemChildOffset = 4;
constexpr uint32_t kItemKeyOffset = 8;
constexpr uint32_t kPageCountOffset = 0;
constexpr uint32_t kPageLeftmostOffset = 2;

// The key header at the start of the key's slot in row 0.
constexpr uint32_t kKeyHeaderSize = 26;
constexpr uint32_t kKeyFirstFree = 0;
constexpr uint32_t kKeyFreeCount = 4;
constexpr uint32_t kKeyAllocated = 8;
constexpr uint32_t kKeyPageSize = 12;
constexpr uint32_t kKeyRoot = 16;
constexpr uint32_t kKeyDuplicates = 20;
constexpr uint32_t kKeyReserved = 21;
constexpr uint32_t kKeyEntryCount = 22;

constexpr uint32_t PageSizeFor(uint8_t keyLength) {
  return kMaxItems * keyLength + kPageSizeBase;
}
constexpr uint32_t PackedItemSize(uint8_t keyLength) {
  return keyLength + kItemFixedSize;
}
constexpr uint32_t PackedPageSize(uint16_t items, uint8_t keyLength) {
  return kPageHeaderSize + items * PackedItemSize(keyLength);
}

uint16_t ItemCount(const uint8_t* page);
// Item i (1-based) of an unpacked page.
inline uint8_t* Item(uint8_t* page, uint16_t i) {
  return page + kPageHeaderSize + (i - 1) * kItemSpacing;
}

// Packs the items to L + 9 bytes each, for writing.
void PackItems(uint8_t* page, uint8_t keyLength);
// Spreads packed items back to the 39-byte spacing. False (10010 set) when
// the item count is above 62: the page is damaged.
bool UnpackItems(uint8_t* page, uint8_t keyLength);

// Checks an unpacked page read from the disk against its key: key lengths
// within L and children within the key's pages. False (10010 set) for a
// damaged page.
bool PageFitsKey(const uint8_t* page, const IsamFileDesc& d);

// Position of page p of key k in the index file.
int64_t PagePosition(FileBlock fb, uint16_t key, int32_t page);

// Reads and checks every key header after the index file was opened;
// sets row size and rows in use.
bool ReadKeyHeaders(FileBlock fb);
// Reads key k's header again (a refresh); its page size must not change.
bool RereadKeyHeader(FileBlock fb, uint16_t k);
// Writes every dirty key header into row 0.
bool WriteKeyHeaders(FileBlock fb);
// The 26 header bytes of key k as they stand in its descriptor.
void EncodeKeyHeader(const IsamFileDesc& d, uint8_t out[kKeyHeaderSize]);

}  // namespace isam
