// The record operations on the data file. Record n lies at n x record
// length; record 0's area holds the data header.
#include "isam/dos/byte_order.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/allocation.h"
#include "isam/fileblock/data_file.h"
#include "isam/journal/journal.h"
#include "isam/network/operation.h"

namespace isam {
namespace {

int64_t RecordPosition(const IsamFileBlock* fb, int32_t n) {
  return NumberPosition(fb, 0, n);
}
constexpr int32_t kLiveRecordStatus = 0;  // the first four bytes of a live record

uint32_t RecordLength(const IsamFileBlock* fb) {
  return static_cast<uint32_t>(fb->desc[0].length);
}

bool CommitData(FileBlock fb) {
  bool reopened = false;
  return FileCommit(fb->data, false, reopened);
}

// A journaled change writes its header through at once.
bool WriteThrough(FileBlock fb) {
  if (!WriteDataHeader(fb)) return false;
  return SharedOnNetwork(fb) || CommitData(fb);
}

bool AppendDataHeader(FileBlock fb, const uint8_t image[kDataHeaderSize], int32_t link) {
  uint8_t record[kHeaderImageSize] = {};
  for (uint32_t i = 0; i < kDataHeaderSize; ++i) record[i] = image[i];
  return JournalHeader(fb, 0, record, link);
}

bool JournalDataHeader(FileBlock fb, const uint8_t image[kDataHeaderSize], int32_t link) {
  return AppendDataHeader(fb, image, link) && CommitJournal(fb);
}

// An erase overwrites the first four bytes of a live record, which hold
// 0, with the free-chain link. Its journal is a repair pair: a header
// record naming the record as first free with the link 0 puts that 0 back
// at a rollback, and the header image from before the erase restores the
// header itself.
bool JournalErase(FileBlock fb, const uint8_t image[kDataHeaderSize], int32_t n) {
  const IsamFileDesc& d = fb->desc[0];
  if (n < 1 || n > d.allocated) return JournalDataHeader(fb, image, kNoLinkRepair);
  uint8_t before[kHeaderImageSize] = {}, naming[kHeaderImageSize] = {};
  for (uint32_t i = 0; i < kDataHeaderSize; ++i) before[i] = naming[i] = image[i];
  PutInt32(naming + kHeaderFirstFree, n);
  return JournalRepairPair(fb, 0, naming, kLiveRecordStatus, before) && CommitJournal(fb);
}

void InsertRecord(FileBlock fb, int32_t& recordNumber, const void* buffer) {
  IsamFileDesc& d = fb->desc[0];
  uint8_t image[kDataHeaderSize];
  EncodeDataHeader(fb, kNotInUse, image);
  int32_t oldFirstFree = d.firstFree, n = 0;
  if (!AllocateNumber(fb, 0, n)) return;
  if (fb->journaled && !JournalDataHeader(fb, image, d.reused ? d.firstFree : kNoLinkRepair)) {
    return;
  }
  if (!FileWriteAt(fb->data, RecordPosition(fb, n), buffer, RecordLength(fb))) {
    UndoAllocation(fb, 0, n, oldFirstFree);
    return;
  }
  // A journaled insert whose header did not reach the file is rolled back,
  // and its number with it: the caller keeps the number it had.
  if (fb->journaled && !WriteThrough(fb)) return;
  recordNumber = n;
}

void EraseRecord(FileBlock fb, int32_t recordNumber) {
  uint8_t image[kDataHeaderSize];
  EncodeDataHeader(fb, kNotInUse, image);
  if (fb->journaled && !JournalErase(fb, image, recordNumber)) return;
  if (!ReleaseNumber(fb, 0, recordNumber)) return;
  if (fb->journaled) WriteThrough(fb);
}

}  // namespace
}  // namespace isam

using namespace isam;

void BTInsertRecord(FileBlock fb, int32_t& recordNumber, const void* buffer) {
  Operation op(fb, kCheckModify);
  if (!op.ok() || !MarkModified(fb)) return;
  InsertRecord(fb, recordNumber, buffer);
  if (fb->journaled) EndJournaledOperation(fb, kErrInsertRolledBack);
}

void BTReadRecord(FileBlock fb, int32_t recordNumber, void* buffer, bool noReadLock) {
  Operation op(fb, noReadLock ? kCheckHandle : kCheckRead);
  if (!op.ok()) return;
  FileReadAt(fb->data, RecordPosition(fb, recordNumber), buffer, RecordLength(fb));
}

void BTRewriteRecord(FileBlock fb, int32_t recordNumber, const void* buffer, bool noLockCheck) {
  Operation op(fb, noLockCheck ? kCheckHandle : kCheckModify);
  if (!op.ok()) return;
  if (recordNumber == 0) return SetError(kErrRewriteRecordZero);
  if (!RefuseReadOnly(fb)) return;
  if (!FileWriteAt(fb->data, RecordPosition(fb, recordNumber), buffer, RecordLength(fb))) return;
  if (fb->journaled && !SharedOnNetwork(fb)) CommitData(fb);
}

void BTEraseRecord(FileBlock fb, int32_t recordNumber) {
  Operation op(fb, kCheckModify);
  if (!op.ok()) return;
  if (recordNumber == 0) return SetError(kErrEraseRecordZero);
  if (!MarkModified(fb)) return;
  EraseRecord(fb, recordNumber);
  if (fb->journaled) EndJournaledOperation(fb, kErrEraseRolledBack);
}

int32_t BTLiveRecordCount(FileBlock fb) {
  Operation op(fb, kCheckRead);
  if (!op.ok()) return 0;
  return fb->desc[0].allocated - fb->desc[0].freeCount;
}
