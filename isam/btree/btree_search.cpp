/*
 * Finds an entry in the index tree and walks on from it in key order. SearchTree records the pages
 * and item positions it passed in the descriptor's path, and NextKey moves that path forward one
 * entry. A valid path of depth 0 means the place before the first entry. pathValid is off while
 * the path is being changed, so an early return leaves it marked as lost.
 */
#include "isam/btree/btree.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/data_file.h"
#include "isam/isam.h"
#include "isam/network/operation.h"

namespace isam {

namespace {

// A damaged tree deeper than the path (or with a cycle of children).
bool PathFull(const IsamFileDesc& d) {
  if (d.depth < kMaxPathDepth) return false;
  Fail(kErrMustRebuild);
  return true;
}

}  // namespace

bool SearchTree(FileBlock fb, uint16_t k, const std::string& s, int32_t r, int32_t& record) {
  IsamFileDesc& d = fb->desc[k];
  d.pathValid = false;
  d.depth = 0;
  int32_t page = d.root;
  bool found = false;
  while (page != 0 && !found) {
    if (PathFull(d)) return false;
    ++d.depth;
    d.path[d.depth - 1].page = page;
    const PageImage* img = ViewPage(fb, k, page);
    if (img == nullptr) return false;
    PageSearch at = SearchPage(*img, s, r, d.duplicates);
    found = at.found;
    if (found) {
      record = GetInt32(img->ItemBytes(at.mid) + kItemRecordOffset);
      d.path[d.depth - 1].index = static_cast<uint8_t>(at.mid);
    } else {
      d.path[d.depth - 1].index = static_cast<uint8_t>(at.hi);
      page = img->ChildAt(at.hi);
    }
  }
  // An index of 0 means the page has no item before the key; dropping such levels leaves the path
  // on the nearest smaller entry, from which NextKey reaches the first one above the key.
  if (!found)
    while (d.depth > 0 && d.path[d.depth - 1].index == 0) --d.depth;
  d.pathValid = true;
  return found;
}

bool NextKey(FileBlock fb, uint16_t k, std::string& s, int32_t& r) {
  IsamFileDesc& d = fb->desc[k];
  if (!d.pathValid) {
    if (!d.relocate) {
      Fail(kErrPathLost);
      return false;
    }
    // The search rebuilds the path from the caller's key and record; the entry itself may be gone,
    // as long as no error came up.
    int32_t ignored = 0;
    SearchTree(fb, k, s, r, ignored);
    if (IsamErrorNum != 0) return false;
    ResetStatus();
  }
  d.pathValid = false;
  const PageImage* img = nullptr;
  int32_t next = d.root;
  if (d.depth > 0) {
    if ((img = ViewPage(fb, k, d.path[d.depth - 1].page)) == nullptr) return false;
    // The next entry is the leftmost one in the subtree right after the current item; in a leaf
    // that child is 0 and the walk stays on the page.
    next = img->ChildAt(d.path[d.depth - 1].index);
  }
  while (next != 0) {
    if (PathFull(d)) return false;
    ++d.depth;
    d.path[d.depth - 1] = IsamPathEntry{next, 0};
    if ((img = ViewPage(fb, k, next)) == nullptr) return false;
    next = img->Leftmost();
  }
  if (d.depth > 0) {
    // img views the page at the end of the path.
    while (d.depth >= 2 && d.path[d.depth - 1].index >= img->Count()) {
      --d.depth;
      if ((img = ViewPage(fb, k, d.path[d.depth - 1].page)) == nullptr) return false;
    }
    IsamPathEntry& at = d.path[d.depth - 1];
    if (at.index < img->Count()) {
      ++at.index;
      // Into the caller's string, whose room a walk reuses at every step.
      const uint8_t* item = img->ItemBytes(at.index);
      s.assign(reinterpret_cast<const char*>(item + kItemKeyOffset + 1), item[kItemKeyOffset]);
      r = GetInt32(item + kItemRecordOffset);
    } else {
      // Past the last entry the path goes back to before the first, so a further call starts over.
      d.depth = 0;
    }
  }
  d.pathValid = true;
  if (d.depth > 0) return true;
  Fail(kErrNoMoreKeys);
  return false;
}

}  // namespace isam

using namespace isam;

void BTResetKeyPath(FileBlock fb, uint16_t keyNumber) {
  Operation entry(fb, kCheckKey | kCheckRead, keyNumber);
  if (!entry.ok()) return;
  fb->desc[keyNumber].depth = 0;
  fb->desc[keyNumber].pathValid = true;
}

void BTLocateKey(FileBlock fb, uint16_t keyNumber, int32_t& recordNumber, const std::string& key) {
  Operation entry(fb, kCheckKey | kCheckRead, keyNumber);
  if (!entry.ok()) return;
  std::string s = key.substr(0, kMaxKeyLength);
  recordNumber = 0;
  // Record 0 sorts ahead of any positive record number under the same key, so with duplicates a
  // miss here leaves NextKey to bring the entry with the lowest one.
  bool found = SearchTree(fb, keyNumber, s, 0, recordNumber);
  if (!found && IsamErrorNum == 0 && fb->desc[keyNumber].duplicates) {
    ResetStatus();
    std::string next = s;
    found = NextKey(fb, keyNumber, next, recordNumber) && next == s;
  }
  if (!found && (IsamErrorNum == 0 ||
                 (IsamErrorNum >= IsamErrKeyErrorsFirst && IsamErrorNum <= IsamErrKeyErrorsLast)))
    Fail(kErrKeyNotFound);
}
