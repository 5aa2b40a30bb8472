/*
 * Adds one entry to a B-tree index: the descent finds the place, and pages change on the way back
 * up. A full page first shares items with one sibling and splits only when that one is full too;
 * the item that then comes up goes into the parent or a new root. A false result can mean
 * finished, duplicate or failed, so callers read it together with the success flag and
 * IsamSucceeded.
 */
#include <vector>

#include "isam/btree/btree.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/data_file.h"
#include "isam/network/operation.h"

namespace isam {

namespace {

// The state of one insert: the entry, and whether it was new.
struct Insert {
  FileBlock fb;
  uint16_t k;
  std::string s;
  int32_t r;
  bool duplicates;
  // Cleared when the entry is already in the tree; other failures show in IsamSucceeded instead.
  bool success = true;
};

// A full page's 62 items with the separator put in after item hi: 63.
std::vector<RawItem> FullSequence(const PageImage& p, uint16_t hi, const RawItem& up) {
  std::vector<RawItem> seq;
  seq.reserve(kSplitSequence + 1);
  seq.push_back(RawItem{});  // 1-based
  for (uint16_t i = 1; i <= p.Count(); ++i) {
    seq.push_back(p.Get(i));
    if (i == hi) seq.push_back(up);
  }
  if (hi == 0) seq.insert(seq.begin() + 1, up);
  return seq;
}

void Fill(PageImage& page, const std::vector<RawItem>& seq, size_t from, size_t to) {
  uint16_t n = 0;
  for (size_t i = from; i <= to; ++i) page.Put(++n, seq[i]);
  page.SetCount(n);
}

// Redistributes P's 63-item sequence with a sibling that has room, so that
// P keeps the larger half. False when the sibling is full as well.
bool ShiftIntoSibling(Insert& op, int32_t p, PageImage& pImg, uint16_t i, int32_t pp,
                      const std::vector<RawItem>& seq) {
  PageImage parent, sib;
  if (!LoadPage(op.fb, op.k, pp, parent)) return false;
  // The right sibling is taken where there is one; the last child uses its left one. sepIndex is
  // the parent item between the two pages.
  bool right = i < parent.Count();
  uint16_t sepIndex = right ? static_cast<uint16_t>(i + 1) : i;
  int32_t s = right ? parent.Get(sepIndex).Child() : parent.ChildAt(static_cast<uint16_t>(i - 1));
  if (!LoadPage(op.fb, op.k, s, sib)) return false;
  uint16_t nS = sib.Count();
  if (nS >= kMaxItems) return false;
  RawItem oldSep = parent.Get(sepIndex);
  std::vector<RawItem> sibItems;
  for (uint16_t j = 1; j <= nS; ++j) sibItems.push_back(sib.Get(j));
  RawItem newSep;
  if (right) {
    // With 40 items in the sibling m is 53: P keeps 52, item 53 becomes the separator, and the
    // sibling gets 10 moved items, the old separator and its own 40, 51 in all.
    uint16_t m = static_cast<uint16_t>((nS + 64) / 2 + 1);
    Fill(pImg, seq, 1, m - 1u);
    newSep = seq[m];
    std::vector<RawItem> moved(seq.begin() + m + 1, seq.end());
    // The separator comes down in front of the sibling's items, so it takes over the subtree that
    // was leftmost there.
    oldSep.SetChild(sib.Leftmost());
    moved.push_back(oldSep);
    moved.insert(moved.end(), sibItems.begin(), sibItems.end());
    moved.insert(moved.begin(), RawItem{});
    Fill(sib, moved, 1, moved.size() - 1);
    sib.SetLeftmost(newSep.Child());
    newSep.SetChild(s);
  } else {
    uint16_t f = static_cast<uint16_t>(nS + 1);
    // With 40 items in the sibling f is 41 and h is 11: the old separator and items 1 to 10 go
    // left, item 11 goes up, and P keeps 52.
    uint16_t h = static_cast<uint16_t>((f + 64) / 2 - f);
    oldSep.SetChild(pImg.Leftmost());
    sib.Put(f, oldSep);
    for (uint16_t j = 1; j < h; ++j) sib.Put(static_cast<uint16_t>(f + j), seq[j]);
    sib.SetCount(static_cast<uint16_t>(nS + h));
    newSep = seq[h];
    pImg.SetLeftmost(newSep.Child());
    Fill(pImg, seq, h + 1u, kSplitSequence);
    newSep.SetChild(p);
  }
  parent.Put(sepIndex, newSep);
  return SavePage(op.fb, op.k, pp, parent) && SavePage(op.fb, op.k, s, sib) &&
         SavePage(op.fb, op.k, p, pImg);
}

// Splits P's 63-item sequence into 31 / 1 / 31; the middle item goes up.
bool Split(Insert& op, int32_t p, PageImage& pImg, const std::vector<RawItem>& seq, RawItem& up) {
  PageImage q;
  std::memset(q.bytes, 0, sizeof q.bytes);
  Fill(q, seq, kMinItems + 2u, kSplitSequence);
  // The middle item sorts just before the new page's items, so its child becomes leftmost there.
  q.SetLeftmost(seq[kMinItems + 1].Child());
  int32_t qPage = 0;
  if (!SaveNewPage(op.fb, op.k, qPage, q)) return false;
  Fill(pImg, seq, 1, kMinItems);
  up = seq[kMinItems + 1];
  up.SetChild(qPage);
  return SavePage(op.fb, op.k, p, pImg);
}

// Inserts into page P (0: below a leaf), P being child i of page pp (i is
// -1 for the root). Returns true with `up` set when a separator comes back.
bool InsertInto(Insert& op, int32_t p, int i, int32_t pp, int depth, RawItem& up) {
  if (p == 0) {
    up = RawItem::Make(op.r, 0, op.s);
    return true;
  }
  if (depth >= kMaxPathDepth) {
    Fail(kErrMustRebuild);
    return false;
  }
  const PageImage* view = ViewPage(op.fb, op.k, p);
  if (view == nullptr) return false;
  PageSearch at = SearchPage(*view, op.s, op.r, op.duplicates);
  if (at.found) {
    op.success = false;
    return false;
  }
  RawItem below;
  // at.hi still fits this page after a true result: a level below changes its parent only in
  // ShiftIntoSibling, and then it returns false.
  if (!InsertInto(op, view->ChildAt(at.hi), at.hi, p, depth + 1, below)) return false;
  if ((view = ViewPage(op.fb, op.k, p)) == nullptr) return false;
  if (view->Count() < kMaxItems) {
    PageImage* page = ChangePage(op.fb, op.k, p);
    if (page != nullptr) page->InsertAt(static_cast<uint16_t>(at.hi + 1), below);
    return false;
  }
  PageImage img;
  std::memcpy(img.bytes, view->bytes, sizeof img.bytes);
  std::vector<RawItem> seq = FullSequence(img, at.hi, below);
  if (i >= 0) {
    // False means a full sibling or an error, and only the first may go on to the split; img is
    // still unchanged then.
    if (ShiftIntoSibling(op, p, img, static_cast<uint16_t>(i), pp, seq) || !IsamSucceeded)
      return false;
  }
  return Split(op, p, img, seq, up) && IsamSucceeded;
}

// A new root over the old one, holding the separator that came up.
bool NewRoot(Insert& op, const RawItem& up) {
  IsamFileDesc& d = op.fb->desc[op.k];
  PageImage root;
  std::memset(root.bytes, 0, sizeof root.bytes);
  // In an empty tree the old root is 0, which makes this page a leaf with one item.
  root.SetLeftmost(d.root);
  root.Put(1, up);
  root.SetCount(1);
  int32_t page = 0;
  if (!SaveNewPage(op.fb, op.k, page, root)) return false;
  d.root = page;
  d.headerDirty = true;
  return true;
}

}  // namespace

}  // namespace isam

using namespace isam;

void BTInsertKey(FileBlock fb, uint16_t keyNumber, int32_t recordNumber, const std::string& key) {
  Operation entry(fb, kCheckKey | kCheckModify, keyNumber);
  if (!entry.ok()) return;
  IsamFileDesc& d = fb->desc[keyNumber];
  Insert op{fb, keyNumber, key.substr(0, kMaxKeyLength), recordNumber, d.duplicates};
  if (op.s.size() > d.keyLength) {
    Fail(kErrKeyTooLong);
  } else if (MarkModified(fb)) {
    BeginKeyChange(fb, keyNumber);
    d.pathValid = false;
    RawItem up;
    if (InsertInto(op, d.root, -1, 0, 0, up) && IsamSucceeded) NewRoot(op, up);
    if (IsamSucceeded && op.success) {
      ++d.entryCount;
      d.headerDirty = true;
    }
    FinishKeyChange(fb, keyNumber, kErrInsertKeyRolledBack);
    // A duplicate is found on the way down, before a page is written, so the change ends normally
    // and the error is raised afterwards.
    if (IsamSucceeded && !op.success) Fail(kErrDuplicateKey);
  }
}
