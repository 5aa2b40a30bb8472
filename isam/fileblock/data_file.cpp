/*
 * Moves the data file's header between its bytes on disk and descriptor 0, and handles the in-use
 * marker beside it. Without a journal, MarkModified sets the marker at the first change, and
 * writing the header clears it again. A refresh reads into a scratch descriptor and copies it over
 * only once it has passed the checks.
 */
#include "isam/fileblock/data_file.h"

#include <cstdint>

#include "isam/dos/byte_order.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"

namespace isam {

void EncodeDataHeader(const IsamFileBlock* fb, uint8_t inUse, uint8_t out[kDataHeaderSize]) {
  const IsamFileDesc& d = fb->desc[0];
  PutInt32(out + kHeaderFirstFree, d.firstFree);
  PutInt32(out + kHeaderFreeCount, d.freeCount);
  PutInt32(out + kHeaderAllocated, d.allocated);
  PutInt32(out + kHeaderRecordLength, d.length);
  PutInt32(out + kHeaderKeyCount, fb->keyCount);
  out[kInUseMarkerOffset] = inUse;
}

bool WriteDataHeader(FileBlock fb) {
  uint8_t h[kDataHeaderSize];
  // The marker shares the header's write, so the new counts and the cleared marker go out in one
  // call.
  EncodeDataHeader(fb, kNotInUse, h);
  if (!FileWriteAt(fb->data, 0, h, kDataHeaderSize)) return false;
  fb->desc[0].headerDirty = false;
  fb->desc[0].headerWritten = true;
  return true;
}

bool WriteInUseMarker(FileBlock fb, uint8_t value) {
  return FileWriteAt(fb->data, kInUseMarkerOffset, &value, 1);
}

bool RefuseReadOnly(const IsamFileBlock* fb) {
  return !fb->readOnly || Fail(kErrDosReadOnlyOrShared);
}

bool MarkModified(FileBlock fb) {
  // Comes before the flags change, so a refused fileblock stays unmodified.
  if (!RefuseReadOnly(fb)) return false;
  if (fb->modified) return true;
  fb->modified = true;
  fb->markerCommitted = false;
  return fb->journaled || WriteInUseMarker(fb, kInUse);
}

bool CommitMarkerFirst(FileBlock fb) {
  // After one successful commit, later calls return here until MarkModified clears
  // markerCommitted.
  if (fb->journaled || SharedOnNetwork(fb) || !fb->modified || fb->markerCommitted) return true;
  bool reopened = false;
  if (!FileCommit(fb->data, false, reopened)) return false;
  fb->markerCommitted = true;
  return true;
}

namespace {

// Counts and numbers that every later step relies on.
bool PlausibleData(const IsamFileDesc& d) {
  if (d.allocated < 0 || d.freeCount < 0 || d.freeCount > d.allocated) return false;
  // Record 0 is the header's area, so a chain starts at 1 or above. For the size limit below,
  // length 100 allows 21474835 allocated records: 21474836 * 100 = 2147483600 still fits.
  if (d.firstFree != kNoFree && (d.firstFree < 1 || d.firstFree > d.allocated)) return false;
  // Every record must lie within a 32-bit file position.
  return (int64_t{d.allocated} + 1) * d.length <= INT32_MAX;
}

}  // namespace

bool ReadDataHeader(FileBlock fb, IsamFileDesc& d, int& keyCount, uint8_t& inUse) {
  uint8_t h[kDataHeaderSize];
  if (!FileReadAt(fb->data, 0, h, kDataHeaderSize)) return false;
  d.firstFree = GetInt32(h + kHeaderFirstFree);
  d.freeCount = GetInt32(h + kHeaderFreeCount);
  d.allocated = GetInt32(h + kHeaderAllocated);
  d.length = GetInt32(h + kHeaderRecordLength);
  keyCount = h[kHeaderKeyCount];
  inUse = h[kInUseMarkerOffset];
  if (keyCount > kMaxKeys) return Fail(kErrHeaderTooManyKeys);
  if (d.length < kMinRecordLength) return Fail(kErrRecordTooShort);
  // Runs after the length check, so the size product is taken with a positive length.
  if (!PlausibleData(d)) return Fail(kErrMustRebuild);
  return true;
}

bool RereadDataHeader(FileBlock fb) {
  IsamFileDesc d;
  int keyCount = 0;
  uint8_t inUse = 0;
  if (!ReadDataHeader(fb, d, keyCount, inUse)) return false;
  IsamFileDesc& own = fb->desc[0];
  // Record positions and the descriptor array depend on these two, so a changed value is refused
  // before anything is copied.
  if (keyCount != fb->keyCount || d.length != own.length) return Fail(kErrMustRebuild);
  own.firstFree = d.firstFree;
  own.freeCount = d.freeCount;
  own.allocated = d.allocated;
  own.headerDirty = own.reused = false;
  return true;
}

}  // namespace isam
