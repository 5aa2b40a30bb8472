/*
 * Removes one entry from a key's B-tree and keeps its pages filled. BTEraseKey opens the journaled
 * change and calls EraseFrom, which descends to the entry; an entry in an inner page is
 * overwritten by its predecessor from a leaf, so items leave the tree at leaf level. On the way
 * back up, each level repairs a child that became too small, by borrowing or merging, and
 * DropEmptyRoot finally removes a root without items. A false return means an error, whereas a
 * missing entry only clears op.success.
 */
#include "isam/btree/btree.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/data_file.h"
#include "isam/journal/journal.h"
#include "isam/network/operation.h"

namespace isam {

namespace {

constexpr uint16_t kUnderflow = 30;  // a page other than the root holds more

struct Erase {
  FileBlock fb;
  uint16_t k;
  std::string s;
  int32_t r;
  bool duplicates;
  bool success = true;
};

// Moves b items from the right sibling S through separator j+1 into H.
void BorrowFromRight(PageImage& parent, uint16_t j, PageImage& h, PageImage& s, int32_t sPage,
                     int b) {
  // The separator goes down and takes over S's leftmost subtree, whose keys lie between it and S's
  // first item.
  RawItem sep = parent.Get(static_cast<uint16_t>(j + 1));
  sep.SetChild(s.Leftmost());
  h.InsertAt(static_cast<uint16_t>(h.Count() + 1), sep);
  for (int i = 1; i < b; ++i) {
    h.InsertAt(static_cast<uint16_t>(h.Count() + 1), s.Get(1));
    s.RemoveAt(1);
  }
  // The last of the b items goes up as the new separator. Its child holds the keys just above it,
  // so that becomes S's leftmost child before the item is pointed at S.
  RawItem up = s.Get(1);
  s.RemoveAt(1);
  s.SetLeftmost(up.Child());
  up.SetChild(sPage);
  parent.Put(static_cast<uint16_t>(j + 1), up);
}

// Moves b items from the left sibling S through separator j into H.
void BorrowFromLeft(PageImage& parent, uint16_t j, PageImage& h, int32_t hPage, PageImage& s,
                    int b) {
  RawItem sep = parent.Get(j);
  sep.SetChild(h.Leftmost());
  h.InsertAt(1, sep);
  uint16_t nS = s.Count();
  for (int i = 1; i < b; ++i) {
    // Taking S's last item and inserting it at the front of H each time keeps the items ascending.
    h.InsertAt(1, s.Get(nS));
    s.RemoveAt(nS--);
  }
  RawItem up = s.Get(nS);
  s.RemoveAt(nS);
  h.SetLeftmost(up.Child());
  up.SetChild(hPage);
  parent.Put(j, up);
}

// Appends separator and all of `from` to `into`; the separator leaves the parent.
bool Merge(PageImage& parent, uint16_t sepIndex, PageImage& into, const PageImage& from) {
  // Checked before any page is altered, so a refusal leaves all three images as they were.
  if (into.Count() + 1 + from.Count() > kMaxItems) return Fail(kErrMustRebuild);
  RawItem sep = parent.Get(sepIndex);
  sep.SetChild(from.Leftmost());
  into.InsertAt(static_cast<uint16_t>(into.Count() + 1), sep);
  for (uint16_t i = 1; i <= from.Count(); ++i)
    into.InsertAt(static_cast<uint16_t>(into.Count() + 1), from.Get(i));
  // The separator's child link is the page `from`, so removing the item also unlinks the page that
  // Repair then frees.
  parent.RemoveAt(sepIndex);
  return true;
}

// Repairs child H at position j of page P after it underflowed; borrows
// from a sibling with items to spare, else merges. Sets underflow for P.
bool Repair(Erase& op, int32_t p, uint16_t j, bool& underflow) {
  PageImage parent, h, s;
  if (!LoadPage(op.fb, op.k, p, parent)) return false;
  // The left sibling serves only when H is the last child.
  bool right = j < parent.Count();
  int32_t hPage = parent.ChildAt(j);
  int32_t sPage = right ? parent.Get(static_cast<uint16_t>(j + 1)).Child()
                        : parent.ChildAt(static_cast<uint16_t>(j - 1));
  if (!LoadPage(op.fb, op.k, hPage, h) || !LoadPage(op.fb, op.k, sPage, s)) return false;
  // Half of the surplus moves: a sibling of 62 gives 16, leaving 46 on each side when H has 30.
  // With 31 in the sibling b is 0, and the merge makes 30 + 1 + 31 = 62.
  int b = (static_cast<int>(s.Count()) - static_cast<int>(kUnderflow)) / 2;
  underflow = false;
  if (b > 0) {
    if (right)
      BorrowFromRight(parent, j, h, s, sPage, b);
    else
      BorrowFromLeft(parent, j, h, hPage, s, b);
    return SavePage(op.fb, op.k, p, parent) && SavePage(op.fb, op.k, hPage, h) &&
           SavePage(op.fb, op.k, sPage, s);
  }
  bool merged = right ? Merge(parent, static_cast<uint16_t>(j + 1), h, s) : Merge(parent, j, s, h);
  if (!merged) return false;
  // Only a merge takes an item from P, so only here can the shortage pass upwards.
  underflow = parent.Count() <= kUnderflow;
  int32_t kept = right ? hPage : sPage, freed = right ? sPage : hPage;
  return SavePage(op.fb, op.k, p, parent) && SavePage(op.fb, op.k, kept, right ? h : s) &&
         ReleasePage(op.fb, op.k, freed);
}

// Replaces item mid of page P by the last entry of subtree X, the greatest
// below it. Sets underflow for X.
bool TakePredecessor(Erase& op, int32_t p, uint16_t mid, int32_t x, int depth, bool& underflow) {
  if (depth >= kMaxPathDepth) return Fail(kErrMustRebuild);
  PageImage img;
  if (!LoadPage(op.fb, op.k, x, img)) return false;
  uint16_t n = img.Count();
  if (n == 0) return Fail(kErrMustRebuild);
  int32_t last = img.Get(n).Child();
  if (last == 0) {
    PageImage parent;
    if (!LoadPage(op.fb, op.k, p, parent)) return false;
    RawItem pred = img.Get(n);
    // The predecessor takes over the erased item's child link, or the subtree to its right would
    // be lost.
    pred.SetChild(parent.Get(mid).Child());
    parent.Put(mid, pred);
    img.RemoveAt(n);
    underflow = img.Count() <= kUnderflow;
    return SavePage(op.fb, op.k, x, img) && SavePage(op.fb, op.k, p, parent);
  }
  bool below = false;
  if (!TakePredecessor(op, p, mid, last, depth + 1, below)) return false;
  if (!below) {
    underflow = false;
    return true;
  }
  // The child just visited hangs on X's last item, so its position is n and the left sibling is
  // used. Page P already holds the predecessor by now.
  return Repair(op, x, n, underflow);
}

bool EraseFrom(Erase& op, int32_t p, int depth, bool& underflow) {
  underflow = false;
  // The search went past a leaf: the entry is not in the tree, and no page has been changed.
  if (p == 0) {
    op.success = false;
    return true;
  }
  if (depth >= kMaxPathDepth) return Fail(kErrMustRebuild);
  const PageImage* view = ViewPage(op.fb, op.k, p);
  if (view == nullptr) return false;
  PageSearch at = SearchPage(*view, op.s, op.r, op.duplicates);
  // On a hit this relies on hi being mid - 1, so that h is the subtree left of the item. Both
  // values are taken now because the view is lost at the next fetch.
  uint16_t j = at.hi;
  int32_t h = view->ChildAt(j);
  bool below = false;
  if (at.found && h == 0) {
    PageImage* img = ChangePage(op.fb, op.k, p);
    if (img == nullptr) return false;
    img->RemoveAt(at.mid);
    underflow = img->Count() <= kUnderflow;
    return true;
  }
  bool ok = at.found ? TakePredecessor(op, p, at.mid, h, depth + 1, below)
                     : EraseFrom(op, h, depth + 1, below);
  if (!ok) return false;
  if (op.success && below) return Repair(op, p, j, underflow);
  return true;
}

// Drops an emptied root: its only child, or nothing, becomes the root.
bool DropEmptyRoot(Erase& op) {
  IsamFileDesc& d = op.fb->desc[op.k];
  if (d.root == 0) return true;
  const PageImage* root = ViewPage(op.fb, op.k, d.root);
  if (root == nullptr) return false;
  if (root->Count() > 0) return true;
  int32_t old = d.root;
  // The leftmost link is read before the page is released; it is 0 when the root was a leaf, which
  // leaves an empty tree.
  d.root = root->Leftmost();
  d.headerDirty = true;
  return ReleasePage(op.fb, op.k, old);
}

}  // namespace

}  // namespace isam

using namespace isam;

void BTEraseKey(FileBlock fb, uint16_t keyNumber, int32_t recordNumber, const std::string& key) {
  Operation entry(fb, kCheckKey | kCheckModify, keyNumber);
  if (!entry.ok()) return;
  IsamFileDesc& d = fb->desc[keyNumber];
  Erase op{fb, keyNumber, key.substr(0, kMaxKeyLength), recordNumber, d.duplicates};
  if (!MarkModified(fb)) return;
  BeginKeyChange(fb, keyNumber);
  BeginTreeCheck(fb, keyNumber);
  // The header image has to be journaled before the root, the count or a page changes, as a
  // rollback depends on it.
  if (JournalKeyHeader(fb, keyNumber, kNoLinkRepair)) {
    // Items are about to move between pages, so a stored path would no longer point at its entry.
    d.pathValid = false;
    bool underflow = false;
    if (EraseFrom(op, d.root, 0, underflow) && op.success) DropEmptyRoot(op);
    // IsamSucceeded also covers DropEmptyRoot, whose result is not looked at above.
    if (IsamSucceeded && op.success) {
      --d.entryCount;
      d.headerDirty = true;
    }
  }
  FinishKeyChange(fb, keyNumber, kErrEraseKeyRolledBack);
  EndTreeCheck(fb, keyNumber);
  // Set only after FinishKeyChange, which would otherwise take a missing key for a failure and
  // roll back.
  if (IsamSucceeded && !op.success) SetError(kErrEraseKeyNotFound);
}
