// The B-tree steps shared by the key operations: page images, key
// comparison, the search in a page and in a tree, and the next-key step.
//
// Invariants of every tree (key k of a fileblock):
//  1. Every item of every page is an entry; items of a page ascend by the
//     key comparison, and each child subtree lies between its neighbours.
//  2. All leaves are at one depth, at most kMaxPathDepth.
//  3. The root holds 1 to 62 items, every other page 31 to 62.
//  4. A page is either in the tree or on the key's free chain, never both.
// The test builds check 1 and 3 within each page a key change wrote
// (btree_invariants.cpp).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "isam/dos/byte_order.h"
#include "isam/fileblock/fileblock.h"
#include "isam/fileblock/index_page.h"
#include "isam/memory/page_pool.h"

namespace isam {

constexpr uint16_t kMinItems = 31;       // fewest items of a page that is not the root
constexpr uint16_t kSplitSequence = 63;  // a full page with the item that does not fit

// One item at its in-memory spacing.
struct RawItem {
  uint8_t bytes[kItemSpacing];

  int32_t Record() const { return GetInt32(bytes + kItemRecordOffset); }
  int32_t Child() const { return GetInt32(bytes + kItemChildOffset); }
  void SetRecord(int32_t r) { PutInt32(bytes + kItemRecordOffset, r); }
  void SetChild(int32_t c) { PutInt32(bytes + kItemChildOffset, c); }
  std::string Key() const {
    return std::string(reinterpret_cast<const char*>(bytes + kItemKeyOffset + 1),
                       bytes[kItemKeyOffset]);
  }
  static RawItem Make(int32_t record, int32_t child, const std::string& key);
};

// One page in its unpacked form: the layout of a pool buffer. A change
// works on a private copy, so that no pool buffer address has to survive
// another fetch; a search reads the buffer in place (ViewPage).
struct PageImage {
  uint8_t bytes[kPageHeaderSize + kMaxItems * kItemSpacing];

  uint16_t Count() const { return GetWord(bytes + kPageCountOffset); }
  void SetCount(uint16_t n) { PutWord(bytes + kPageCountOffset, n); }
  int32_t Leftmost() const { return GetInt32(bytes + kPageLeftmostOffset); }
  void SetLeftmost(int32_t p) { PutInt32(bytes + kPageLeftmostOffset, p); }
  RawItem Get(uint16_t i) const;  // 1-based
  const uint8_t* ItemBytes(uint16_t i) const {
    return bytes + kPageHeaderSize + (i - 1) * kItemSpacing;
  }
  void Put(uint16_t i, const RawItem& item);
  // The child left of item i+1: the leftmost child for 0, else item i's.
  int32_t ChildAt(uint16_t i) const { return i == 0 ? Leftmost() : Get(i).Child(); }
  void InsertAt(uint16_t i, const RawItem& item);  // items i.. move up
  void RemoveAt(uint16_t i);                       // items after i move down
};

// Page p of key k where it lies in its pool buffer, good only until the
// next fetch of any page. The pool checks a page against its key when it
// reads it from the disk (page_pool.h); a page number outside the key's
// pages, or a damaged page, fails with 10010.
const PageImage* ViewPage(FileBlock fb, uint16_t k, int32_t page);
// A copy of page p of key k, as ViewPage gives it, for a change.
bool LoadPage(FileBlock fb, uint16_t k, int32_t page, PageImage& img);
// Page p of key k in its pool buffer, for a change in place: the
// before-image is journaled first when the fileblock is journaled, and the
// buffer is marked dirty. Good only until the next fetch of any page.
PageImage* ChangePage(FileBlock fb, uint16_t k, int32_t page);
// Stores img as page p of key k, as ChangePage does.
bool SavePage(FileBlock fb, uint16_t k, int32_t page, const PageImage& img);
// A newly allocated page of key k, filled with img.
bool SaveNewPage(FileBlock fb, uint16_t k, int32_t& page, const PageImage& img);
// Gives page p of key k back to the key's free chain.
bool ReleasePage(FileBlock fb, uint16_t k, int32_t page);

// The key comparison of (s, r) with an item: unsigned bytes, then length,
// then, where the key allows duplicates, the record numbers.
int CompareKey(const std::string& s, int32_t r, const RawItem& item, bool duplicates);

// The binary search in a page: found at `mid`, else the descent goes on
// left of item hi + 1 (hi = 0: the leftmost child).
struct PageSearch {
  bool found;
  uint16_t mid;
  uint16_t hi;
};
PageSearch SearchPage(const PageImage& img, const std::string& s, int32_t r, bool duplicates);

// The search of a tree for (s, r); leaves the path on the entry found or
// on the last entry below it. Returns found; errors only from page reads.
bool SearchTree(FileBlock fb, uint16_t k, const std::string& s, int32_t r, int32_t& record);
// The entry after the path's; 10250 past the last, 10255 when the path
// is lost and relocating is off.
bool NextKey(FileBlock fb, uint16_t k, std::string& s, int32_t& r);

// Invariants 1 and 3 within one page, and children on all of its items or
// on none: true when they hold.
bool PageHoldsInvariants(const PageImage& img, const IsamFileDesc& d, bool root);
// The invariant check of a key change (isam/dos/invariant.h): begun before
// the change, told of each page it sees first and of each page it changes,
// and ended after it, when every changed page still buffered is checked.
// Nothing in a build without the checks.
void BeginTreeCheck(FileBlock fb, uint16_t k);
void NoteSeenPage(FileBlock fb, uint16_t k, int32_t page, const PageImage& img);
void NoteChangedPage(FileBlock fb, uint16_t k, int32_t page);
void EndTreeCheck(FileBlock fb, uint16_t k);

// The journaled set of a key operation on a journaled fileblock: begun
// with the header image from before the operation, then each page's
// before-image once, just before its first change; new pages are never
// journaled. Nothing on a fileblock that is not journaled.
void BeginKeyChange(FileBlock fb, uint16_t k);
bool JournalPageBuffer(FileBlock fb, uint8_t* buffer);
// The header image from before the operation, once per operation.
bool JournalKeyHeader(FileBlock fb, uint16_t k, int32_t link);
// A page just allocated for key k: joins the journaled set; the header is
// journaled with the free-chain link when the page came off the chain.
bool JournalNewPage(FileBlock fb, uint16_t k, int32_t page);
// The end of a journaled key operation: everything written through, then
// success resets the journal, a failure with an error number rolls back
// and reports `rolledBackError`.
void FinishKeyChange(FileBlock fb, uint16_t k, int16_t rolledBackError);

}  // namespace isam
