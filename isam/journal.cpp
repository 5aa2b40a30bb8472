/*
 * Refuses header and page appends and the rollback with kErrNotImplemented and false, while ending
 * an operation does nothing, whatever the status.
 */
#include "isam/journal.h"

#include "isam/error_numbers.h"
#include "isam/status.h"

namespace isam {

bool JournalHeader(FileBlock, uint16_t, const uint8_t*, int32_t) {
  Fail(kErrNotImplemented);
  return false;
}

bool JournalPage(FileBlock, uint16_t, uint8_t*) {
  Fail(kErrNotImplemented);
  return false;
}

void EndJournaledOperation(FileBlock, int16_t) {}

bool RollBack(FileBlock) {
  Fail(kErrNotImplemented);
  return false;
}

}  // namespace isam
