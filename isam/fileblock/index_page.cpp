/*
 * Converts index pages and key headers between their disk and memory forms, and checks what was
 * read. A page is unpacked to the fixed item spacing before PageFitsKey can examine it, and packed
 * again for writing. ReadKeyHeaders must run before any page is located: it takes the keys in
 * order, and their page sizes add up to the slot offsets and the row size that PagePosition uses.
 * WriteKeyHeaders later stores the changed descriptors at those same offsets.
 */
#include "isam/fileblock/index_page.h"

#include <cstring>

#include "isam/dos/byte_order.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/data_file.h"

namespace isam {

uint16_t ItemCount(const uint8_t* page) {
  return GetWord(page + kPageCountOffset);
}

void PackItems(uint8_t* page, uint8_t keyLength) {
  uint16_t n = ItemCount(page);
  // The cap keeps the moves within the 62 items a page buffer holds, whatever the count word says.
  if (n > kMaxItems) n = kMaxItems;
  uint32_t size = PackedItemSize(keyLength);
  // Items move towards the front, so going upwards never overwrites one not yet moved. For key
  // length 10, item 3 goes from offset 84 to 44; item 1 is already in place.
  for (uint16_t i = 2; i <= n; ++i) {
    std::memmove(page + kPageHeaderSize + (i - 1) * size, Item(page, i), size);
  }
}

bool UnpackItems(uint8_t* page, uint8_t keyLength) {
  uint16_t n = ItemCount(page);
  if (n > kMaxItems) {
    Fail(kErrMustRebuild);
    return false;
  }
  uint32_t size = PackedItemSize(keyLength);
  // Goes downwards because items move towards the back. For key length 10, moving item 2 first
  // would fill offsets 45 to 63 and destroy packed item 3 at 44 to 62.
  for (uint16_t i = n; i >= 2; --i) {
    std::memmove(Item(page, i), page + kPageHeaderSize + (i - 1) * size, size);
  }
  return true;
}

namespace {

// Page 0 passes as well: row 0 holds the key headers, so 0 can never be the number of a real page.
bool ValidChild(const IsamFileDesc& d, int32_t page) {
  return page >= 0 && page <= d.allocated;
}

}  // namespace

bool PageFitsKey(const uint8_t* page, const IsamFileDesc& d) {
  uint16_t n = ItemCount(page);
  // The count is tested first, so the loop cannot run past item 62.
  bool fits = n <= kMaxItems && ValidChild(d, GetInt32(page + kPageLeftmostOffset));
  for (uint16_t i = 1; fits && i <= n; ++i) {
    const uint8_t* item = page + kPageHeaderSize + (i - 1) * kItemSpacing;
    fits = item[kItemKeyOffset] <= d.keyLength && ValidChild(d, GetInt32(item + kItemChildOffset));
  }
  if (!fits) Fail(kErrMustRebuild);
  return fits;
}

// Each row holds one page of every key. With page sizes 1184 and 874 a row is 2058 bytes, and page
// 3 of key 2 lies at 3 x 2058 + 1184 = 7358.
int64_t PagePosition(FileBlock fb, uint16_t key, int32_t page) {
  return int64_t{page} * fb->rowSize + fb->desc[key].slotOffset;
}

namespace {

void DecodeKeyHeader(const uint8_t* h, IsamFileDesc& d) {
  d.firstFree = GetInt32(h + kKeyFirstFree);
  d.freeCount = GetInt32(h + kKeyFreeCount);
  d.allocated = GetInt32(h + kKeyAllocated);
  d.length = GetInt32(h + kKeyPageSize);
  d.root = GetInt32(h + kKeyRoot);
  d.duplicates = h[kKeyDuplicates] != 0;
  d.entryCount = GetInt32(h + kKeyEntryCount);
}

// The counts and page numbers must lie inside the key's pages.
bool PlausibleKey(const IsamFileDesc& d) {
  bool freeOk = d.firstFree == kNoFree || (d.firstFree >= 1 && d.firstFree <= d.allocated);
  return d.allocated >= 0 && d.freeCount >= 0 && d.freeCount <= d.allocated && freeOk &&
         d.root >= 0 && d.root <= d.allocated && d.entryCount >= 0;
}

bool CheckPageSize(IsamFileDesc& d) {
  // A page is 6 bytes plus 62 items of key length + 9. Size 1184 leaves 1178 = 62 x 19, hence key
  // length 10; size 564 divides evenly too but gives length 0 and fails the second check.
  if (d.length < static_cast<int32_t>(kPageHeaderSize) || (d.length - 6) % kMaxItems != 0) {
    Fail(kErrPageSizeUneven);
    return false;
  }
  int32_t keyLength = (d.length - static_cast<int32_t>(kPageSizeBase)) / kMaxItems;
  if (d.length < static_cast<int32_t>(kPageSizeBase) || keyLength < kMinKeyLength ||
      keyLength > kMaxKeyLength) {
    Fail(kErrPageSizeKeyLength);
    return false;
  }
  d.keyLength = static_cast<uint8_t>(keyLength);
  return true;
}

}  // namespace

namespace {

// Reads key k's header at its slot offset and checks it.
bool ReadOneKeyHeader(FileBlock fb, uint16_t k) {
  IsamFileDesc& d = fb->desc[k];
  uint8_t h[kKeyHeaderSize];
  if (!FileReadAt(fb->index, d.slotOffset, h, kKeyHeaderSize)) return false;
  DecodeKeyHeader(h, d);
  if (!CheckPageSize(d)) return false;
  if (!PlausibleKey(d)) {
    Fail(kErrMustRebuild);
    return false;
  }
  // A path found before this read may no longer match the tree, so it is dropped.
  d.depth = 0;
  d.headerDirty = d.reused = d.pathValid = false;
  return true;
}

}  // namespace

bool ReadKeyHeaders(FileBlock fb) {
  fb->rowSize = 0;
  fb->rowsInUse = 0;
  for (int k = 1; k <= fb->keyCount; ++k) {
    IsamFileDesc& d = fb->desc[k];
    // Must be set before the read below, which looks for the header at this offset.
    d.slotOffset = fb->rowSize;
    if (!ReadOneKeyHeader(fb, static_cast<uint16_t>(k))) return false;
    fb->rowSize += d.length;
    if (d.allocated > fb->rowsInUse) fb->rowsInUse = d.allocated;
    d.relocate = IsamRelocate;
  }
  return true;
}

bool RereadKeyHeader(FileBlock fb, uint16_t k) {
  IsamFileDesc& d = fb->desc[k];
  // Saved first, because ReadOneKeyHeader overwrites the length in the descriptor.
  int32_t pageSize = d.length;
  if (!ReadOneKeyHeader(fb, k)) return false;
  if (d.length != pageSize) {
    Fail(kErrMustRebuild);  // another layout than the one this open found
    return false;
  }
  // Only ever raised here, since another key may use more rows than this one.
  if (d.allocated > fb->rowsInUse) fb->rowsInUse = d.allocated;
  return true;
}

void EncodeKeyHeader(const IsamFileDesc& d, uint8_t out[kKeyHeaderSize]) {
  PutInt32(out + kKeyFirstFree, d.firstFree);
  PutInt32(out + kKeyFreeCount, d.freeCount);
  PutInt32(out + kKeyAllocated, d.allocated);
  PutInt32(out + kKeyPageSize, d.length);
  PutInt32(out + kKeyRoot, d.root);
  out[kKeyDuplicates] = d.duplicates ? 1 : 0;
  out[kKeyReserved] = 0;
  PutInt32(out + kKeyEntryCount, d.entryCount);
}

bool WriteKeyHeaders(FileBlock fb) {
  for (int k = 1; k <= fb->keyCount; ++k) {
    IsamFileDesc& d = fb->desc[k];
    if (!d.headerDirty) continue;
    if (!CommitMarkerFirst(fb)) return false;
    d.headerDirty = false;
    d.headerWritten = true;
    uint8_t h[kKeyHeaderSize];
    EncodeKeyHeader(d, h);
    // Headers written before a failure stay clean, so a repeated call resumes with the one that
    // failed.
    if (!FileWriteAt(fb->index, d.slotOffset, h, kKeyHeaderSize)) {
      d.headerDirty = true;  // still to be written
      return false;
    }
  }
  return true;
}

}  // namespace isam
