// The check of the tree invariants of btree.h after each key change, in
// the test builds. Only the page-local part is checked (invariants 1 and 3
// within a page, and that a page has children on all of its items or on
// none), and only on the pages the change wrote, so that a check costs
// about what the change itself does.
//
// A damaged file can carry a page that breaks them, and a change can
// carry such damage into the pages it writes: a change that met a page
// already breaking them when it first saw it is not checked.
#include <algorithm>
#include <cstring>

#include "isam/btree/btree.h"
#include "isam/dos/invariant.h"
#include "isam/memory/page_pool.h"

namespace isam {
namespace {

constexpr int kMaxTrackedPages = 128;  // 8 levels of a few pages each, with room

struct PageList {
  int count = 0;
  int32_t pages[kMaxTrackedPages] = {};
  bool full = false;

  bool Has(int32_t page) const { return std::find(pages, pages + count, page) != pages + count; }
  void Add(int32_t page) {
    if (Has(page)) return;
    if (count == kMaxTrackedPages) {
      full = true;
      return;
    }
    pages[count++] = page;
  }
};

// The key change under way (the engine runs one operation at a time).
struct TreeCheck {
  FileBlock fb = nullptr;
  uint16_t k = 0;
  int32_t rootBefore = 0;
  bool soundInput = true;
  PageList seen, changed;
};

TreeCheck gCheck;

bool Tracking(FileBlock fb, uint16_t k) {
  return kInvariantChecks && gCheck.fb == fb && gCheck.k == k;
}

int CompareItems(const uint8_t* a, const uint8_t* b, bool duplicates) {
  size_t na = a[kItemKeyOffset], nb = b[kItemKeyOffset];
  int c = std::memcmp(a + kItemKeyOffset + 1, b + kItemKeyOffset + 1, std::min(na, nb));
  if (c != 0) return c;
  if (na != nb) return na < nb ? -1 : 1;
  if (!duplicates) return 0;
  int32_t ra = GetInt32(a + kItemRecordOffset), rb = GetInt32(b + kItemRecordOffset);
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

}  // namespace

bool PageHoldsInvariants(const PageImage& img, const IsamFileDesc& d, bool root) {
  uint16_t n = img.Count();
  if (n > kMaxItems || n < (root ? 1 : kMinItems)) return false;
  bool leaf = img.Leftmost() == 0;
  for (uint16_t i = 1; i <= n; ++i) {
    const uint8_t* item = img.ItemBytes(i);
    if (item[kItemKeyOffset] > d.keyLength) return false;
    if ((GetInt32(item + kItemChildOffset) == 0) != leaf) return false;
    if (i > 1 && CompareItems(img.ItemBytes(i - 1), item, d.duplicates) >= 0) return false;
  }
  return true;
}

void BeginTreeCheck(FileBlock fb, uint16_t k) {
  if constexpr (!kInvariantChecks) return;
  gCheck.fb = fb;
  gCheck.k = k;
  gCheck.rootBefore = fb->desc[k].root;
  gCheck.soundInput = true;
  gCheck.seen = PageList{};
  gCheck.changed = PageList{};
}

void NoteSeenPage(FileBlock fb, uint16_t k, int32_t page, const PageImage& img) {
  if (!Tracking(fb, k) || gCheck.seen.Has(page)) return;
  gCheck.seen.Add(page);
  if (!PageHoldsInvariants(img, fb->desc[k], page == gCheck.rootBefore)) gCheck.soundInput = false;
}

void NoteChangedPage(FileBlock fb, uint16_t k, int32_t page) {
  if (!Tracking(fb, k)) return;
  gCheck.seen.Add(page);  // a new page is the change's own from the start
  gCheck.changed.Add(page);
}

void EndTreeCheck(FileBlock fb, uint16_t k) {
  if (!Tracking(fb, k)) return;
  gCheck.fb = nullptr;
  const TreeCheck& done = gCheck;
  if (!IsamSucceeded || !done.soundInput || done.seen.full || done.changed.full) return;
  const IsamFileDesc& d = fb->desc[k];
  for (int i = 0; i < done.changed.count; ++i) {
    int32_t page = done.changed.pages[i];
    const uint8_t* buffer = ResidentPage(fb, k, page);
    if (buffer == nullptr) continue;  // written out or given back meanwhile
    const auto& img = *reinterpret_cast<const PageImage*>(buffer);
    ISAM_CHECK(PageHoldsInvariants(img, d, page == d.root));
  }
}

}  // namespace isam
