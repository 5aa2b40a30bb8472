// Levels are built from the bottom: level 0 is every entry in key order.
// A level of m items becomes p pages with p - 1 items between them; those
// go up, each naming the page to its right, and form the next level,
// whose leftmost child is the first page of the level below. A level that
// fits one page is the root. Pages are numbered in the order they are
// made, so page p lies in row p and the writes move forward through the
// file.
#include "isam/rebuild/rebuild_sorted_index.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "isam/btree/btree.h"
#include "isam/dos/byte_order.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/index_page.h"

namespace isam {

namespace {

// An item of a level: an entry and the page right of it one level down.
struct LevelItem {
  uint32_t entry;
  int32_t child;
};

// The items of one level in order; without a list, entry i with no child.
struct Level {
  const LevelItem* items;
  uint32_t count;
  int32_t leftmost;
  LevelItem At(uint32_t i) const { return items ? items[i] : LevelItem{i, 0}; }
};

// Pages for a level of m items: about fill items each, and never so many
// that a page gets fewer than 31 items or so few that one gets over 62.
uint32_t PagesFor(uint32_t m, uint16_t fill) {
  if (m <= kMaxItems) return 1;
  uint32_t slots = m + 1;  // every page is followed by one item going up, but the last
  uint32_t wanted = (slots + fill) / (fill + 1u);
  uint32_t fewest = (slots + kMaxItems) / (kMaxItems + 1u);
  uint32_t most = slots / (kMinItems + 1u);
  return std::clamp(wanted, fewest, most);
}

// Writes key k's pages in ascending page number: a page in a row the file
// holds goes to its slot; pages past the file's rows go out as whole rows,
// several at a time.
class PageWriter {
 public:
  PageWriter(FileBlock fb, uint16_t k, const SortEntry* entries)
      : fb_(fb), k_(k), length_(fb->desc[k].keyLength), entries_(entries) {}
  bool Take();
  bool Write(int32_t page, int32_t leftmost, const Level& level, uint32_t from, uint16_t n);
  bool Finish();

 private:
  void Pack(uint8_t* at, int32_t leftmost, const Level& level, uint32_t from, uint16_t n) const;

  FileBlock fb_;
  uint16_t k_;
  uint8_t length_;
  const SortEntry* entries_;
  std::unique_ptr<uint8_t[]> page_, rows_;
  uint32_t rowCapacity_ = 0, pending_ = 0;
};

bool PageWriter::Take() {
  uint32_t rowSize = static_cast<uint32_t>(fb_->rowSize);
  rowCapacity_ = std::max(1u, kSortedRowBufferBytes / rowSize);
  page_.reset(new (std::nothrow) uint8_t[PageSizeFor(length_)]);
  rows_.reset(new (std::nothrow) uint8_t[size_t{rowCapacity_} * rowSize]);
  if (!page_ || !rows_) return Fail(kErrRebuildMemory);
  return true;
}

void PageWriter::Pack(uint8_t* at, int32_t leftmost, const Level& level, uint32_t from,
                      uint16_t n) const {
  PutWord(at + kPageCountOffset, n);
  PutInt32(at + kPageLeftmostOffset, leftmost);
  uint8_t* item = at + kPageHeaderSize;
  for (uint32_t i = from; i < from + n; ++i, item += PackedItemSize(length_)) {
    LevelItem li = level.At(i);
    const SortEntry& e = entries_[li.entry];
    PutInt32(item + kItemRecordOffset, e.record);
    PutInt32(item + kItemChildOffset, li.child);
    item[kItemKeyOffset] = e.length;
    std::memcpy(item + kItemKeyOffset + 1, e.key, length_);
  }
}

bool PageWriter::Write(int32_t page, int32_t leftmost, const Level& level, uint32_t from,
                       uint16_t n) {
  if (page <= fb_->rowsInUse) {
    Pack(page_.get(), leftmost, level, from, n);
    return FileWriteAt(fb_->index, PagePosition(fb_, k_, page), page_.get(),
                       PackedPageSize(n, length_));
  }
  uint8_t* row = rows_.get() + size_t{pending_} * static_cast<uint32_t>(fb_->rowSize);
  std::memset(row, 0, static_cast<uint32_t>(fb_->rowSize));
  Pack(row + fb_->desc[k_].slotOffset, leftmost, level, from, n);
  return ++pending_ < rowCapacity_ || Finish();
}

bool PageWriter::Finish() {
  if (pending_ == 0) return true;
  int64_t at = int64_t{fb_->rowsInUse + 1} * fb_->rowSize;
  if (!FileWriteAt(fb_->index, at, rows_.get(), pending_ * static_cast<uint32_t>(fb_->rowSize)))
    return false;
  fb_->rowsInUse += static_cast<int32_t>(pending_);
  pending_ = 0;
  return true;
}

// Writes a level as `pages` pages numbered from firstPage; the items
// between them go up, each with the page to its right as its child.
bool WriteLevel(PageWriter& w, const Level& level, uint32_t pages, int32_t firstPage,
                std::vector<LevelItem>& up) {
  uint32_t inPages = level.count - (pages - 1);
  uint32_t base = inPages / pages, extra = inPages % pages;
  uint32_t at = 0;
  int32_t leftmost = level.leftmost;
  for (uint32_t i = 0; i < pages; ++i) {
    auto n = static_cast<uint16_t>(base + (i < extra ? 1 : 0));
    int32_t page = firstPage + static_cast<int32_t>(i);
    if (!w.Write(page, leftmost, level, at, n)) return false;
    at += n;
    if (i + 1 == pages) break;
    LevelItem separator = level.At(at++);
    leftmost = separator.child;
    separator.child = page + 1;
    up.push_back(separator);
  }
  return true;
}

}  // namespace

bool BuildSortedIndex(FileBlock fb, uint16_t k, const SortEntry* entries, uint32_t count,
                      uint16_t fill) {
  if (count == 0) return true;
  PageWriter w(fb, k, entries);
  if (!w.Take()) return false;
  std::vector<LevelItem> items, up;
  Level level{nullptr, count, 0};
  int32_t next = 1;
  for (;;) {
    uint32_t pages = PagesFor(level.count, fill);
    up.clear();
    if (!WriteLevel(w, level, pages, next, up)) return false;
    next += static_cast<int32_t>(pages);
    if (pages == 1) break;
    items.swap(up);
    level = Level{items.data(), static_cast<uint32_t>(items.size()),
                  next - static_cast<int32_t>(pages)};
  }
  if (!w.Finish()) return false;
  IsamFileDesc& d = fb->desc[k];
  d.root = d.allocated = next - 1;
  d.firstFree = kNoFree;
  d.freeCount = 0;
  d.entryCount = static_cast<int32_t>(count);
  d.headerDirty = true;
  d.reused = d.pathValid = false;
  d.depth = 0;
  return true;
}

}  // namespace isam
