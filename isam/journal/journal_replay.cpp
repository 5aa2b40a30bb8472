// The rollback: the journal is read whole and checked against the files,
// then its records are replayed forward, each page record rewriting that
// page as it was, each header record restoring a header and repairing the
// free-chain link it names. Nothing is written before the whole journal
// passed the check.
#include <algorithm>
#include <utility>
#include <vector>

#include "isam/dos/byte_order.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/allocation.h"
#include "isam/fileblock/data_file.h"
#include "isam/fileblock/index_page.h"
#include "isam/journal/journal.h"
#include "isam/journal/journal_entries.h"
#include "isam/memory/page_pool.h"

namespace isam {
namespace {

enum class Step { kNext, kEnd, kFailed };

// Reads `length` bytes at `at`; kEnd at the end of the file, which ends
// the journal (a record cut short was never committed, so nothing it
// covers was changed).
Step ReadRecordBytes(const IsamFileBlock* fb, int64_t at, uint8_t* bytes, uint32_t length) {
  uint32_t done = 0;
  if (!FileSeek(fb->dia, at) || !FileRead(fb->dia, bytes, length, done)) return Step::kFailed;
  return done < length ? Step::kEnd : Step::kNext;
}

Step ReadPage(const IsamFileBlock* fb, int64_t& at, uint16_t n, JournalEntry& e) {
  uint8_t head[kPageItemsOffset];
  Step step = ReadRecordBytes(fb, at, head, kPageItemsOffset);
  if (step != Step::kNext) return step;
  uint16_t key = GetWord(head + kPageKeyOffset);
  if (key < 1 || key > fb->keyCount) return Step::kFailed;
  uint32_t items = n * PackedItemSize(fb->desc[key].keyLength);
  std::vector<uint8_t> rest(items + kPageTailSize);
  step = ReadRecordBytes(fb, at + kPageItemsOffset, rest.data(), items + kPageTailSize);
  if (step != Step::kNext) return step;
  e.page = true;
  e.file = key;
  e.items = n;
  e.pageNumber = GetInt32(rest.data() + items);
  e.leftmost = GetInt32(rest.data() + items + sizeof(int32_t));
  e.packed.assign(rest.begin(), rest.begin() + items);
  at += kPageRecordFixed + items;
  return Step::kNext;
}

// The header image decoded as a descriptor, checked before it is used.
bool DecodeImage(const IsamFileBlock* fb, uint16_t file, const uint8_t* image, IsamFileDesc& d) {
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

Step ReadHeader(const IsamFileBlock* fb, int64_t& at, JournalEntry& e) {
  uint8_t record[kHeaderRecordSize];
  Step step = ReadRecordBytes(fb, at, record, kHeaderRecordSize);
  if (step != Step::kNext) return step;
  e.file = GetWord(record + kHeaderFileOffset);
  if (e.file > fb->keyCount) return Step::kFailed;
  if (!DecodeImage(fb, e.file, record + kHeaderImageOffset, e.image)) return Step::kFailed;
  e.link = GetInt32(record + kHeaderLinkOffset);
  at += kHeaderRecordSize;
  return Step::kNext;
}

Step ReadEntry(const IsamFileBlock* fb, int64_t& at, JournalEntry& e) {
  uint8_t word[kRecordKindSize];
  Step step = ReadRecordBytes(fb, at, word, kRecordKindSize);
  if (step != Step::kNext) return step;
  uint16_t kind = GetWord(word);
  // Zeros where a record starts: an append that never reached the disk,
  // while a later one of the same file did (a power cut may keep any
  // sector written since the last commit). Nothing a lost record covers
  // was changed, as the journal is committed before any change it
  // protects, and whatever follows it was not committed either.
  if (kind == 0 || kind == kJournalEndKind) return Step::kEnd;
  if (kind >= 1 && kind <= kMaxItems) return ReadPage(fb, at, kind, e);
  if (kind == kHeaderRecordKind) return ReadHeader(fb, at, e);
  return Step::kFailed;
}

bool ReplayPage(FileBlock fb, const JournalEntry& e) {
  std::vector<uint8_t> disk(kPageHeaderSize + e.packed.size());
  PutWord(disk.data(), e.items);
  PutInt32(disk.data() + kPageLeftmostOffset, e.leftmost);
  std::copy(e.packed.begin(), e.packed.end(), disk.begin() + kPageHeaderSize);
  return FileWriteAt(fb->index, PagePosition(fb, e.file, e.pageNumber), disk.data(),
                     static_cast<uint32_t>(disk.size()));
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

bool ReplayHeader(FileBlock fb, const JournalEntry& e) {
  const IsamFileDesc& image = e.image;
  IsamFileDesc& d = fb->desc[e.file];
  if (e.link != kNoLinkRepair) {
    d.firstFree = e.link;
    if (!ReleaseNumber(fb, e.file, image.firstFree)) return false;
  }
  d.firstFree = image.firstFree;
  d.freeCount = image.freeCount;
  d.allocated = image.allocated;
  if (e.file != 0) {
    d.root = image.root;
    d.duplicates = image.duplicates;
    d.entryCount = image.entryCount;
    d.pathValid = false;
  }
  return WriteHeader(fb, e.file);
}

// The headers on disk into the descriptors: before the replay the check
// compares the journal with them (a failed operation may have changed a
// descriptor it never wrote, and a refresh holds headers another station
// has changed since); after it they are those from before the operation,
// as a header is written only after its image was journaled.
bool RereadHeaders(FileBlock fb) {
  if (!RereadDataHeader(fb)) return false;
  for (int k = 1; k <= fb->keyCount; ++k) {
    if (!RereadKeyHeader(fb, static_cast<uint16_t>(k))) return false;
  }
  return true;
}

// A journal of one data header with no link to repair is an insert that
// grew the data file: it writes the record before the header that counts
// it, so after the replay the record may lie past the count, where the
// next open would take it for a record the header lost. It is cut off,
// with a piece of one that never finished; anything longer was not left
// by this journal and stays for the open to find.
bool GrewTheDataFile(const std::vector<JournalEntry>& entries) {
  int headers = 0;
  bool grew = false;
  for (const JournalEntry& e : entries) {
    if (e.page || e.file != 0) continue;
    ++headers;
    grew = e.link == kNoLinkRepair;
  }
  return headers == 1 && grew;
}

bool CutRecordPastTheCount(FileBlock fb) {
  const IsamFileDesc& d = fb->desc[0];
  uint32_t size = 0;
  if (!FileSize(fb->data, size)) return false;
  int64_t counted = (int64_t{d.allocated} + 1) * d.length;
  if (int64_t{size} <= counted || int64_t{size} > counted + d.length) return true;
  return FileSeek(fb->data, counted) && FileWrite(fb->data, nullptr, 0);
}

// The restored state reaches the disk before the journal is emptied.
bool CommitRestored(FileBlock fb) {
  if (SharedOnNetwork(fb)) return true;
  bool reopened = false;
  if ((fb->desc[0].headerDirty || !fb->journaled) && !WriteDataHeader(fb)) return false;
  if (!FileCommit(fb->data, false, reopened)) return false;
  return fb->keyCount == 0 || FileCommit(fb->index, false, reopened);
}

bool Replay(FileBlock fb, const std::vector<JournalEntry>& entries) {
  for (const JournalEntry& e : entries) {
    if (!(e.page ? ReplayPage(fb, e) : ReplayHeader(fb, e))) return false;
  }
  if (!RereadHeaders(fb)) return false;
  if (GrewTheDataFile(entries) && !CutRecordPastTheCount(fb)) return false;
  return CommitRestored(fb);
}

}  // namespace

bool ReadJournal(const IsamFileBlock* fb, std::vector<JournalEntry>& entries) {
  int64_t at = kJournalStart;
  for (;;) {
    JournalEntry e;
    Step step = ReadEntry(fb, at, e);
    if (step != Step::kNext) return step == Step::kEnd;
    if (entries.size() == kMaxJournalEntries) return false;
    entries.push_back(std::move(e));
  }
}

bool RollBack(FileBlock fb) {
  if (fb->readOnly) return Fail(kErrReadOnlyRollback);
  DropFileBlock(fb);
  std::vector<JournalEntry> entries;
  if (!RereadHeaders(fb) || !ReadJournal(fb, entries) || !JournalFitsFiles(fb, entries) ||
      !Replay(fb, entries))
    return Fail(kErrRollbackFailed);
  ResetStatus();
  return ResetJournal(fb);
}

}  // namespace isam
