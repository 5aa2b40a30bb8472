/*
 * Reads and edits the fixed-size items of a page image, and moves such images between the page
 * pool and the caller. Reading goes through ViewPage, which checks the page number; writing goes
 * through ChangePage or SaveNewPage, which bring in the journal before the buffer is altered.
 * SearchPage orders items by the same comparison as CompareKey.
 */
#include "isam/btree/btree.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"

namespace isam {

RawItem RawItem::Make(int32_t record, int32_t child, const std::string& key) {
  RawItem item;
  std::memset(item.bytes, 0, sizeof item.bytes);
  item.SetRecord(record);
  item.SetChild(child);
  size_t n = std::min<size_t>(key.size(), kMaxKeyLength);
  // The key sits behind its length byte, and the bytes after a short key stay zero.
  item.bytes[kItemKeyOffset] = static_cast<uint8_t>(n);
  std::memcpy(item.bytes + kItemKeyOffset + 1, key.data(), n);
  return item;
}

RawItem PageImage::Get(uint16_t i) const {
  RawItem item;
  std::memcpy(item.bytes, bytes + kPageHeaderSize + (i - 1) * kItemSpacing, kItemSpacing);
  return item;
}

void PageImage::Put(uint16_t i, const RawItem& item) {
  std::memcpy(bytes + kPageHeaderSize + (i - 1) * kItemSpacing, item.bytes, kItemSpacing);
}

// Child 0 is kept apart from the items as the leftmost one; child i belongs to item i.
void PageImage::SetChildAt(uint16_t i, int32_t page) {
  if (i == 0) {
    SetLeftmost(page);
    return;
  }
  RawItem item = Get(i);
  item.SetChild(page);
  Put(i, item);
}

void PageImage::InsertAt(uint16_t i, const RawItem& item) {
  uint16_t n = Count();
  uint8_t* at = bytes + kPageHeaderSize + (i - 1) * kItemSpacing;
  // With 5 items and i = 3, items 3 to 5 move to 4 to 6. i may be n + 1, which moves nothing; the
  // page must have room for one more.
  std::memmove(at + kItemSpacing, at, (n - i + 1) * kItemSpacing);
  Put(i, item);
  SetCount(static_cast<uint16_t>(n + 1));
}

void PageImage::RemoveAt(uint16_t i) {
  uint16_t n = Count();
  uint8_t* at = bytes + kPageHeaderSize + (i - 1) * kItemSpacing;
  std::memmove(at, at + kItemSpacing, (n - i) * kItemSpacing);
  SetCount(static_cast<uint16_t>(n - 1));
}

const PageImage* ViewPage(FileBlock fb, uint16_t k, int32_t page) {
  const IsamFileDesc& d = fb->desc[k];
  // Page numbers run from 1 to allocated; 0 means no child, so callers test for it first.
  if (page <= 0 || page > d.allocated) {
    Fail(kErrMustRebuild);
    return nullptr;
  }
  // The pool checked the page against the key when it read it from the
  // disk; since then only the engine's own changes reached the buffer.
  const uint8_t* buffer = FetchPage(fb, k, page);
  return buffer != nullptr ? reinterpret_cast<const PageImage*>(buffer) : nullptr;
}

bool LoadPage(FileBlock fb, uint16_t k, int32_t page, PageImage& img) {
  const PageImage* view = ViewPage(fb, k, page);
  if (view == nullptr) return false;
  std::memcpy(img.bytes, view->bytes, sizeof img.bytes);
  return true;
}

PageImage* ChangePage(FileBlock fb, uint16_t k, int32_t page) {
  uint8_t* buffer = FetchPage(fb, k, page);
  // The journal takes the buffer as it stands, so this must come before the caller writes into it.
  if (!buffer || !JournalPageBuffer(fb, buffer)) return nullptr;
  MarkDirty(buffer);
  return reinterpret_cast<PageImage*>(buffer);
}

bool SavePage(FileBlock fb, uint16_t k, int32_t page, const PageImage& img) {
  PageImage* buffer = ChangePage(fb, k, page);
  if (buffer == nullptr) return false;
  std::memcpy(buffer->bytes, img.bytes, sizeof img.bytes);
  return true;
}

bool SaveNewPage(FileBlock fb, uint16_t k, int32_t& page, const PageImage& img) {
  uint8_t* buffer = NewPage(fb, k, page);
  if (!buffer) return false;
  if (!JournalNewPage(fb, k, page)) return false;
  std::memcpy(buffer, img.bytes, sizeof img.bytes);
  MarkDirty(buffer);
  return true;
}

bool ReleasePage(FileBlock fb, uint16_t k, int32_t page) {
  uint8_t* buffer = FetchPage(fb, k, page);
  // Journaled while the buffer still holds the tree page, before FreePage takes it over.
  if (!buffer || !JournalPageBuffer(fb, buffer)) return false;
  return FreePage(buffer);
}

namespace {

int CompareItemBytes(const std::string& s, int32_t r, const uint8_t* item, bool duplicates) {
  size_t tn = item[kItemKeyOffset];
  size_t n = std::min(s.size(), tn);
  int c = n == 0 ? 0 : std::memcmp(s.data(), item + kItemKeyOffset + 1, n);
  if (c != 0) return c < 0 ? -1 : 1;
  // A key that is the beginning of the other sorts first: AB comes before ABC.
  if (s.size() != tn) return s.size() < tn ? -1 : 1;
  if (!duplicates) return 0;
  int32_t q = GetInt32(item + kItemRecordOffset);
  return r < q ? -1 : (r > q ? 1 : 0);
}

}  // namespace

int CompareKey(const std::string& s, int32_t r, const RawItem& item, bool duplicates) {
  return CompareItemBytes(s, r, item.bytes, duplicates);
}

PageSearch SearchPage(const PageImage& img, const std::string& s, int32_t r, bool duplicates) {
  int lo = 1, hi = img.Count(), mid = 0;
  while (hi >= lo) {
    mid = (lo + hi) / 2;
    int cmp = CompareItemBytes(s, r, img.ItemBytes(static_cast<uint16_t>(mid)), duplicates);
    if (cmp <= 0) hi = mid - 1;
    if (cmp >= 0) lo = mid + 1;
  }
  // An equal item moves both bounds past it, leaving them 2 apart; a miss leaves them 1 apart,
  // with hi counting the items below the key. Among 5 items a key between 3 and 4 ends with lo 4
  // and hi 3, so the descent goes on in child 3.
  bool found = lo - hi == 2;
  return PageSearch{found, static_cast<uint16_t>(mid), static_cast<uint16_t>(hi)};
}

}  // namespace isam
