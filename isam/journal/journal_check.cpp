// The check of a whole journal against the files before its replay.
#include <map>
#include <vector>

#include "isam/dos/byte_order.h"
#include "isam/dos/status.h"
#include "isam/fileblock/allocation.h"
#include "isam/fileblock/index_page.h"
#include "isam/journal/journal.h"
#include "isam/journal/journal_entries.h"

namespace isam {
namespace {

// The link of an erase's repair: the status of a live record, put back.
constexpr int32_t kLiveStatusLink = 0;
// One key operation takes at most a new page at every level of the tree
// and a new root, and an erase frees at most as many.
constexpr int32_t kMaxPagesOfAnOperation = kMaxPathDepth + 1;

struct FileSizes {
  uint32_t data = 0, index = 0;
};

bool ReadSizes(const IsamFileBlock* fb, FileSizes& sizes) {
  return FileSize(fb->data, sizes.data) && (fb->keyCount == 0 || FileSize(fb->index, sizes.index));
}

// Record or page n of `file` is one its header counts, and it lies within
// the file.
bool InFile(const IsamFileBlock* fb, const FileSizes& sizes, uint16_t file, int32_t n) {
  const IsamFileDesc& d = fb->desc[file];
  if (n < 1 || n > d.allocated) return false;
  return NumberPosition(fb, file, n) + d.length <= (file == 0 ? sizes.data : sizes.index);
}

bool Near(int32_t a, int32_t b, int32_t by) {
  return int64_t{a} - b <= by && int64_t{b} - a <= by;
}

// The header on disk is the image (nothing of the operation written yet,
// or the replay of it had begun) or what one operation makes of it: a key
// operation takes or frees a few pages and adds or removes one entry,
// and a chain whose count did not change kept its first page; a record
// operation adds a record past the last, takes the first free record
// (the header then names the one its link led to), or frees one (the
// header then names a record).
bool WithinOneOperation(const IsamFileDesc& disk, const JournalEntry& e) {
  const IsamFileDesc& image = e.image;
  int64_t grown = int64_t{disk.allocated} - image.allocated;
  int64_t freed = int64_t{disk.freeCount} - image.freeCount;
  bool sameChain = disk.firstFree == image.firstFree && freed == 0;
  if (e.file != 0) {
    return grown >= 0 && grown <= kMaxPagesOfAnOperation &&
           Near(disk.freeCount, image.freeCount, kMaxPagesOfAnOperation) &&
           (freed != 0 || disk.firstFree == image.firstFree) &&
           Near(disk.entryCount, image.entryCount, 1) && disk.duplicates == image.duplicates;
  }
  if (grown < 0 || grown > 1 || freed < -1 || freed > 1) return false;
  if (grown == 1 || sameChain) return sameChain;
  if (e.link != kNoLinkRepair && e.link != kLiveStatusLink)
    return disk.firstFree == e.link && freed == -1;
  return disk.firstFree >= 1 && freed >= 0;
}

bool HeaderFits(const IsamFileBlock* fb, const FileSizes& sizes, const JournalEntry& e) {
  if (!WithinOneOperation(fb->desc[e.file], e)) return false;
  if (e.link == kNoLinkRepair) return true;
  bool linkFits = e.link == kNoFree || (e.file == 0 && e.link == kLiveStatusLink) ||
                  InFile(fb, sizes, e.file, e.link);
  return linkFits && InFile(fb, sizes, e.file, e.image.firstFree);
}

bool ChildFits(const IsamFileBlock* fb, uint16_t key, int32_t child, bool leaf) {
  return leaf ? child == 0 : child >= 1 && child <= fb->desc[key].allocated;
}

// The page lies within the key's pages, and its items hold keys of the
// key's length and children (on all of them or none) within its pages.
bool PageFits(const IsamFileBlock* fb, const FileSizes& sizes, const JournalEntry& e) {
  if (!InFile(fb, sizes, e.file, e.pageNumber)) return false;
  uint8_t length = fb->desc[e.file].keyLength;
  bool leaf = e.leftmost == 0;
  if (!ChildFits(fb, e.file, e.leftmost, leaf)) return false;
  for (uint16_t i = 0; i < e.items; ++i) {
    const uint8_t* item = e.packed.data() + i * PackedItemSize(length);
    if (item[kItemKeyOffset] > length) return false;
    if (!ChildFits(fb, e.file, GetInt32(item + kItemChildOffset), leaf)) return false;
  }
  return true;
}

bool ReadLinkOnDisk(const IsamFileBlock* fb, uint16_t file, int32_t n, int32_t& link) {
  uint8_t bytes[sizeof(int32_t)];
  const IsamFileRec& f = file == 0 ? fb->data : fb->index;
  if (!FileReadAt(f, NumberPosition(fb, file, n), bytes, sizeof bytes)) return false;
  link = GetInt32(bytes);
  return true;
}

int32_t LinkAfterReplay(const IsamFileBlock* fb, const std::map<int32_t, int32_t>& written,
                        uint16_t file, int32_t n, bool& read) {
  auto w = written.find(n);
  if (w != written.end()) return w->second;
  int32_t link = 0;
  read = ReadLinkOnDisk(fb, file, n, link);
  return link;
}

// Whether record or page n of `file` is free as the replay leaves it: on
// the free chain from the file's last header image (or its header on
// disk), through the links the replay writes and, elsewhere, those on the
// disk, and holding a link itself (a live record holds 0 there, a page of
// a tree its item count).
bool FreeAfterReplay(const IsamFileBlock* fb, const FileSizes& sizes,
                     const std::vector<JournalEntry>& entries, uint16_t file, int32_t n,
                     bool& free) {
  const IsamFileDesc* last = &fb->desc[file];
  std::map<int32_t, int32_t> written;
  for (const JournalEntry& e : entries) {
    if (e.page || e.file != file) continue;
    last = &e.image;
    if (e.link != kNoLinkRepair) written[e.image.firstFree] = e.link;
  }
  free = false;
  bool read = true;
  int32_t at = last->firstFree;
  for (int32_t steps = 0; steps < last->freeCount && InFile(fb, sizes, file, at); ++steps) {
    int32_t link = LinkAfterReplay(fb, written, file, at, read);
    if (!read) return false;
    if (at == n) {
      free = link == kNoFree || InFile(fb, sizes, file, link);
      return true;
    }
    at = link;
  }
  return true;
}

}  // namespace

bool JournalFitsFiles(const IsamFileBlock* fb, const std::vector<JournalEntry>& entries) {
  FileSizes sizes;
  if (!ReadSizes(fb, sizes)) return false;
  for (const JournalEntry& e : entries) {
    if (!(e.page ? PageFits(fb, sizes, e) : HeaderFits(fb, sizes, e))) return false;
  }
  for (const JournalEntry& e : entries) {
    if (e.page || e.link == kNoLinkRepair) continue;
    bool free = false;
    if (!FreeAfterReplay(fb, sizes, entries, e.file, e.image.firstFree, free)) return false;
    if (free != (e.link != kLiveStatusLink)) return false;
    if (e.link == kNoFree || e.link == kLiveStatusLink) continue;
    if (!FreeAfterReplay(fb, sizes, entries, e.file, e.link, free) || !free) return false;
  }
  return true;
}

}  // namespace isam
