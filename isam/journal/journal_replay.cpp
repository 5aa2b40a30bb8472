// The rollback: the journal's records are replayed forward, each page
// record rewriting that page as it was, each header record restoring a
// header and repairing the free-chain link it names.
#include <algorithm>
#include <vector>

#include "isam/dos/byte_order.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/allocation.h"
#include "isam/fileblock/data_file.h"
#include "isam/fileblock/index_page.h"
#include "isam/journal/journal.h"
#include "isam/memory/page_pool.h"

namespace isam {
namespace {

enum class Step { kNext, kEnd, kFailed };

// Reads `length` bytes at `at`; false at the end of the file, which ends
// the journal (a record cut short was never committed, so nothing it
// covers was changed).
bool ReadRecordBytes(FileBlock fb, int64_t at, uint8_t* bytes, uint32_t length, Step& step) {
  uint32_t done = 0;
  step = Step::kFailed;
  if (!FileSeek(fb->dia, at) || !FileRead(fb->dia, bytes, length, done)) return false;
  if (done < length) {
    step = Step::kEnd;
    return false;
  }
  return true;
}

Step ReplayPage(FileBlock fb, int64_t& at, uint16_t n) {
  uint8_t head[kPageItemsOffset];
  Step step;
  if (!ReadRecordBytes(fb, at, head, kPageItemsOffset, step)) return step;
  uint16_t key = GetWord(head + kPageKeyOffset);
  if (key < 1 || key > fb->keyCount) return Step::kFailed;
  const IsamFileDesc& d = fb->desc[key];
  uint32_t items = n * PackedItemSize(d.keyLength);
  std::vector<uint8_t> rest(items + kPageTailSize);
  if (!ReadRecordBytes(fb, at + kPageItemsOffset, rest.data(), items + kPageTailSize, step)) {
    return step;
  }
  int32_t page = GetInt32(rest.data() + items);
  if (page < 1 || page > std::max(d.allocated, fb->rowsInUse)) return Step::kFailed;
  std::vector<uint8_t> disk(kPageHeaderSize + items);
  PutWord(disk.data(), n);
  PutInt32(disk.data() + kPageLeftmostOffset, GetInt32(rest.data() + items + sizeof(int32_t)));
  std::copy(rest.begin(), rest.begin() + items, disk.begin() + kPageHeaderSize);
  if (!FileWriteAt(fb->index, PagePosition(fb, key, page), disk.data(),
                   static_cast<uint32_t>(disk.size()))) {
    return Step::kFailed;
  }
  at += kPageRecordFixed + items;
  return Step::kNext;
}

// The header image decoded as a descriptor, checked before it is used.
bool DecodeImage(FileBlock fb, uint16_t file, const uint8_t* image, IsamFileDesc& d) {
  const IsamFileDesc& now = fb->desc[file];
  d.firstFree = GetInt32(image + kKeyFirstFree);
  d.freeCount = GetInt32(image + kKeyFreeCount);
  d.allocated = GetInt32(image + kKeyAllocated);
  d.length = GetInt32(image + kKeyPageSize);
  if (d.length != now.length || d.allocated < 0 || d.freeCount < 0 || d.freeCount > d.allocated)
    return false;
  if (d.firstFree != kNoFree && (d.firstFree < 1 || d.firstFree > d.allocated)) return false;
  if (file == 0) return GetInt32(image + kHeaderKeyCount) == fb->keyCount;
  d.root = GetInt32(image + kKeyRoot);
  d.duplicates = image[kKeyDuplicates] != 0;
  d.entryCount = GetInt32(image + kKeyEntryCount);
  return d.root >= 0 && d.root <= d.allocated && d.entryCount >= 0;
}

bool WriteHeader(FileBlock fb, uint16_t file) {
  IsamFileDesc& d = fb->desc[file];
  if (file == 0) return WriteDataHeader(fb);
  uint8_t h[kKeyHeaderSize];
  EncodeKeyHeader(d, h);
  if (!FileWriteAt(fb->index, d.slotOffset, h, kKeyHeaderSize)) return false;
  d.headerDirty = false;
  return true;
}

Step ReplayHeader(FileBlock fb, int64_t& at) {
  uint8_t record[kHeaderRecordSize];
  Step step;
  if (!ReadRecordBytes(fb, at, record, kHeaderRecordSize, step)) return step;
  uint16_t file = GetWord(record + kHeaderFileOffset);
  if (file > fb->keyCount) return Step::kFailed;
  IsamFileDesc image;
  if (!DecodeImage(fb, file, record + kHeaderImageOffset, image)) return Step::kFailed;
  int32_t link = GetInt32(record + kHeaderLinkOffset);
  IsamFileDesc& d = fb->desc[file];
  if (link != kNoLinkRepair) {
    if (image.firstFree == kNoFree) return Step::kFailed;
    d.firstFree = link;
    if (!ReleaseNumber(fb, file, image.firstFree)) return Step::kFailed;
  }
  d.firstFree = image.firstFree;
  d.freeCount = image.freeCount;
  d.allocated = image.allocated;
  if (file != 0) {
    d.root = image.root;
    d.duplicates = image.duplicates;
    d.entryCount = image.entryCount;
    d.pathValid = false;
  }
  if (!WriteHeader(fb, file)) return Step::kFailed;
  at += kHeaderRecordSize;
  return Step::kNext;
}

Step ReplayRecord(FileBlock fb, int64_t& at) {
  uint8_t word[kRecordKindSize];
  Step step;
  if (!ReadRecordBytes(fb, at, word, kRecordKindSize, step)) return step;
  uint16_t kind = GetWord(word);
  // Zeros where a record starts: an append that never reached the disk,
  // while a later one of the same file did (a power cut may keep any
  // sector written since the last commit). Nothing a lost record covers
  // was changed, as the journal is committed before any change it
  // protects, and whatever follows it was not committed either.
  if (kind == 0) return Step::kEnd;
  if (kind >= 1 && kind <= kMaxItems) return ReplayPage(fb, at, kind);
  if (kind == kHeaderRecordKind) return ReplayHeader(fb, at);
  if (kind == kJournalEndKind) return Step::kEnd;
  return Step::kFailed;
}

// After the replay the headers on disk are those from before the
// operation (a header is written only after its image was journaled);
// the descriptors take them, also where the failed operation changed a
// descriptor before it could journal it.
bool RereadHeaders(FileBlock fb) {
  if (!RereadDataHeader(fb)) return false;
  for (int k = 1; k <= fb->keyCount; ++k) {
    if (!RereadKeyHeader(fb, static_cast<uint16_t>(k))) return false;
  }
  return true;
}

// The restored state reaches the disk before the journal is emptied.
bool CommitRestored(FileBlock fb) {
  if (SharedOnNetwork(fb)) return true;
  bool reopened = false;
  if ((fb->desc[0].headerDirty || !fb->journaled) && !WriteDataHeader(fb)) return false;
  if (!FileCommit(fb->data, false, reopened)) return false;
  return fb->keyCount == 0 || FileCommit(fb->index, false, reopened);
}

}  // namespace

bool RollBack(FileBlock fb) {
  if (fb->readOnly) return Fail(kErrReadOnlyRollback), false;
  DropFileBlock(fb);
  int64_t at = kJournalStart;
  Step step = Step::kNext;
  while (step == Step::kNext) step = ReplayRecord(fb, at);
  if (step == Step::kFailed || !RereadHeaders(fb) || !CommitRestored(fb)) {
    return Fail(kErrRollbackFailed), false;
  }
  ResetStatus();
  return ResetJournal(fb);
}

}  // namespace isam
