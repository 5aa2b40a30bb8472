/*
 * Builds each journal record in memory and appends it with one write at fb->journalEnd, which
 * moves on only after a successful write. Appending does not commit: CommitJournal is a separate
 * step, due before the covered file is changed. EndJournaledOperation closes the sequence,
 * emptying the journal or replaying it according to IsamErrorNum.
 */
#include "isam/journal/journal.h"

#include <algorithm>
#include <vector>

#include "isam/dos/byte_order.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/index_page.h"

namespace isam {

namespace {

void BuildHeaderRecord(uint16_t file, const uint8_t image[kHeaderImageSize], int32_t link,
                       uint8_t record[kHeaderRecordSize]) {
  PutWord(record, kHeaderRecordKind);
  PutWord(record + kHeaderFileOffset, file);
  for (uint32_t i = 0; i < kHeaderImageSize; ++i) record[kHeaderImageOffset + i] = image[i];
  PutInt32(record + kHeaderLinkOffset, link);
}

bool Append(FileBlock fb, const uint8_t* bytes, uint32_t size) {
  if (!FileWriteAt(fb->dia, fb->journalEnd, bytes, size)) return false;
  fb->journalEnd += size;
  return true;
}

}  // namespace

bool JournalHeader(FileBlock fb, uint16_t file, const uint8_t image[kHeaderImageSize],
                   int32_t link) {
  uint8_t record[kHeaderRecordSize];
  BuildHeaderRecord(file, image, link, record);
  return Append(fb, record, kHeaderRecordSize);
}

bool JournalRepairPair(FileBlock fb, uint16_t file, const uint8_t naming[kHeaderImageSize],
                       int32_t link, const uint8_t before[kHeaderImageSize]) {
  uint8_t records[2 * kHeaderRecordSize];
  BuildHeaderRecord(file, naming, link, records);
  BuildHeaderRecord(file, before, kNoLinkRepair, records + kHeaderRecordSize);
  return Append(fb, records, sizeof records);
}

bool JournalPage(FileBlock fb, uint16_t key, int32_t page, const uint8_t* buffer) {
  uint16_t n = ItemCount(buffer);
  if (n < 1 || n > kMaxItems) {
    Fail(kErrMustRebuild);  // no page in a tree is empty or overfull
    return false;
  }
  uint8_t length = fb->desc[key].keyLength;
  uint32_t itemSize = PackedItemSize(length);
  // With 3 items of 20 packed bytes the record takes 14 + 60 = 74 bytes.
  std::vector<uint8_t> record(kPageRecordFixed + n * itemSize);
  int32_t leftmost = GetInt32(buffer + kPageLeftmostOffset);
  PutWord(record.data(), n);
  PutWord(record.data() + kPageKeyOffset, key);
  // The replay takes the leftmost child from the tail and skips this word.
  PutWord(record.data() + kPageUpperOffset,
          static_cast<uint16_t>(static_cast<uint32_t>(leftmost) >> 16));
  for (uint16_t i = 1; i <= n; ++i) {
    // Items lie kItemSpacing apart in the buffer but are packed without gaps in the record.
    const uint8_t* item = buffer + kPageHeaderSize + (i - 1) * kItemSpacing;
    std::copy(item, item + itemSize, record.data() + kPageItemsOffset + (i - 1) * itemSize);
  }
  uint8_t* tail = record.data() + kPageItemsOffset + n * itemSize;
  PutInt32(tail, page);
  PutInt32(tail + sizeof(int32_t), leftmost);
  return Append(fb, record.data(), static_cast<uint32_t>(record.size()));
}

bool CommitJournal(FileBlock fb) {
  if (SharedOnNetwork(fb)) return true;
  bool reopened = false;
  return FileCommit(fb->dia, false, reopened);
}

bool ResetJournal(FileBlock fb) {
  // A write of zero bytes cuts the file at the position just sought, so the seek must come first.
  if (!FileSeek(fb->dia, kJournalStart) || !FileWrite(fb->dia, nullptr, 0)) return false;
  fb->journalEnd = kJournalStart;
  return CommitJournal(fb);
}

void EndJournaledOperation(FileBlock fb, int16_t rolledBack) {
  if (IsamErrorNum == 0) {
    // A plain refusal arrives with error 0 and IsamSucceeded false; that false must outlast the
    // reset.
    bool succeeded = IsamSucceeded;
    if (ResetJournal(fb) && !succeeded) IsamSucceeded = false;
    return;
  }
  ResetStatus();
  // A failed rollback keeps the error RollBack set; only a successful one reports the caller's
  // code.
  if (RollBack(fb)) Fail(rolledBack);
}

}  // namespace isam
