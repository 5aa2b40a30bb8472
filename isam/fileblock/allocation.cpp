/*
 * Hands out and takes back numbers for records and index pages through the same code, with file 0
 * going to the data file and any other file to the index. A number comes from the head of the free
 * chain, or from raising the allocated count when the chain is empty. The new counts stay in the
 * descriptor, marked dirty, until the caller writes the header. UndoAllocation relies on the
 * reused flag of the latest AllocateNumber and on the firstFree its caller saved beforehand.
 */
#include "isam/fileblock/allocation.h"

#include "isam/dos/byte_order.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/data_file.h"
#include "isam/fileblock/index_page.h"

namespace isam {
namespace {

const IsamFileRec& FileOf(FileBlock fb, uint16_t file) {
  return file == 0 ? fb->data : fb->index;
}

bool ReadLink(FileBlock fb, uint16_t file, int32_t n, int32_t& link) {
  uint8_t bytes[4];
  if (!FileReadAt(FileOf(fb, file), NumberPosition(fb, file, n), bytes, 4)) return false;
  link = GetInt32(bytes);
  const IsamFileDesc& d = fb->desc[file];
  if (link != kNoFree && (link < 1 || link > d.allocated)) {
    Fail(kErrMustRebuild);  // the chain leaves the file
    return false;
  }
  return true;
}

// A key's new page past the rows in use needs a whole new row of zeros.
bool GrowRows(FileBlock fb, int32_t page) {
  if (page <= fb->rowsInUse) return true;
  if (!CommitMarkerFirst(fb)) return false;
  // Row 0 holds the key headers, so rows 1 to rowsInUse precede the new one. With 4 rows of 1000
  // bytes in use, page 5 puts zeros at 5000.
  int64_t at = int64_t{fb->rowsInUse + 1} * fb->rowSize;
  if (!FileWriteZeros(fb->index, at, static_cast<uint32_t>(fb->rowSize))) return false;
  ++fb->rowsInUse;
  return true;
}

}  // namespace

int64_t NumberPosition(FileBlock fb, uint16_t file, int32_t n) {
  return file == 0 ? int64_t{n} * fb->desc[0].length : PagePosition(fb, file, n);
}

bool AllocateNumber(FileBlock fb, uint16_t file, int32_t& number) {
  IsamFileDesc& d = fb->desc[file];
  d.headerDirty = true;
  if (d.firstFree == kNoFree) {
    if (file != 0 && !GrowRows(fb, d.allocated + 1)) return false;
    d.reused = false;
    number = ++d.allocated;
    return true;
  }
  if (d.firstFree < 1 || d.firstFree > d.allocated) {
    Fail(kErrMustRebuild);
    return false;
  }
  int32_t link = 0;
  // The link is read before the descriptor changes, so a failed read leaves the chain as it was.
  // With firstFree 7 and link 3 in record 7, the caller gets 7 and 3 becomes the head.
  if (!ReadLink(fb, file, d.firstFree, link)) return false;
  number = d.firstFree;
  d.firstFree = link;
  --d.freeCount;
  d.reused = true;
  return true;
}

void UndoAllocation(FileBlock fb, uint16_t file, int32_t number, int32_t oldFirstFree) {
  IsamFileDesc& d = fb->desc[file];
  if (d.reused) {
    d.firstFree = oldFirstFree;
    ++d.freeCount;
  } else if (number == d.allocated) {
    --d.allocated;
  }
}

bool ReleaseNumber(FileBlock fb, uint16_t file, int32_t number) {
  IsamFileDesc& d = fb->desc[file];
  d.headerDirty = true;
  uint8_t bytes[4];
  PutInt32(bytes, d.firstFree);
  if (file != 0 && !CommitMarkerFirst(fb)) return false;
  // The link goes to disk before the number becomes the head; if the write fails, the chain in
  // memory does not include it.
  if (!FileWriteAt(FileOf(fb, file), NumberPosition(fb, file, number), bytes, 4)) return false;
  d.firstFree = number;
  ++d.freeCount;
  return true;
}

}  // namespace isam
