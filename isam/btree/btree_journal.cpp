// Where the key operations meet the journal of journaled fileblocks: the
// journaled set of one key operation, and its end.
//
// Free-chain repair: one header record repairs the link of only the page
// its image names as first free. When an operation takes a second (third,
// ...) page off the key's free chain, two more header records follow in
// one write: one whose image names that page as first free, with the link
// it held, and then the header image from before the operation again,
// with no link.
// Replayed forward, the first repairs the page's link and the second
// leaves the header as it was, so a rollback never leaves a free chain
// that counts a page holding tree data.
#include <algorithm>

#include "isam/btree/btree.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/index_page.h"
#include "isam/journal/journal.h"
#include "isam/memory/page_pool.h"

namespace isam {
namespace {

constexpr int kMaxJournaledPages = 128;  // 8 levels of at most 3 pages, with room

// The journaled set of the running key operation (the engine runs one
// operation at a time).
struct KeyChange {
  FileBlock fb = nullptr;
  uint16_t k = 0;
  uint8_t image[kKeyHeaderSize] = {};
  bool headerJournaled = false;
  int pageCount = 0;
  int32_t pages[kMaxJournaledPages] = {};

  bool Has(int32_t page) const {
    return std::find(pages, pages + pageCount, page) != pages + pageCount;
  }
  bool Add(int32_t page) {
    if (Has(page)) return true;
    if (pageCount == kMaxJournaledPages) return Fail(kErrMustRebuild);
    pages[pageCount++] = page;
    return true;
  }
};

KeyChange gChange;

bool CommitIndex(FileBlock fb) {
  if (SharedOnNetwork(fb)) return true;
  bool reopened = false;
  return FileCommit(fb->index, false, reopened);
}

// A second or later page taken off the free chain in one operation.
bool JournalFurtherReuse(FileBlock fb, uint16_t k, int32_t page) {
  const IsamFileDesc& d = fb->desc[k];
  IsamFileDesc before = d;
  before.firstFree = page;
  before.freeCount = d.freeCount + 1;
  uint8_t image[kKeyHeaderSize];
  EncodeKeyHeader(before, image);
  return JournalRepairPair(fb, k, image, d.firstFree, gChange.image);
}

}  // namespace

void BeginKeyChange(FileBlock fb, uint16_t k) {
  gChange.fb = fb;
  gChange.k = k;
  gChange.headerJournaled = false;
  gChange.pageCount = 0;
  EncodeKeyHeader(fb->desc[k], gChange.image);
}

bool JournalPageBuffer(FileBlock fb, uint8_t* buffer) {
  if (!fb->journaled) return true;
  PageNode* node = NodeOf(buffer);
  if (node == nullptr || node->owner != fb) return Fail(kErrMustRebuild);
  if (gChange.Has(node->page)) return true;
  if (!JournalPage(fb, node->key, node->page, buffer)) return false;
  node->journaled = true;
  return gChange.Add(node->page);
}

bool JournalKeyHeader(FileBlock fb, uint16_t k, int32_t link) {
  if (!fb->journaled || gChange.headerJournaled) return true;
  if (!JournalHeader(fb, k, gChange.image, link)) return false;
  gChange.headerJournaled = true;
  return true;
}

bool JournalNewPage(FileBlock fb, uint16_t k, int32_t page) {
  if (!fb->journaled) return true;
  const IsamFileDesc& d = fb->desc[k];
  if (!gChange.Add(page)) return false;  // a new page has no before-image
  if (!gChange.headerJournaled)
    return JournalKeyHeader(fb, k, d.reused ? d.firstFree : kNoLinkRepair);
  return !d.reused || JournalFurtherReuse(fb, k, page);
}

void FinishKeyChange(FileBlock fb, uint16_t k, int16_t rolledBackError) {
  if (!fb->journaled) return;
  if (IsamSucceeded && JournalKeyHeader(fb, k, kNoLinkRepair) && CommitJournal(fb)) {
    ClearJournaled();
    if (FlushFileBlock(fb, false)) CommitIndex(fb);
  }
  EndJournaledOperation(fb, rolledBackError);
  ClearJournaled();
}

}  // namespace isam
