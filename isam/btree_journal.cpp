// Where the key operations meet the journal of journaled fileblocks.
#include "isam/btree.h"
#include "isam/error_numbers.h"
#include "isam/index_page.h"
#include "isam/journal.h"
#include "isam/status.h"

namespace isam {

// The page images of a journaled fileblock come with the journal itself;
// until then a journaled open is refused and this is never reached.
bool JournalPageBuffer(FileBlock fb, uint8_t* buffer) {
  (void)buffer;
  if (!fb->journaled) return true;
  Fail(kErrNotImplemented);
  return false;
}

bool JournalKeyHeader(FileBlock fb, uint16_t k, int32_t link) {
  if (!fb->journaled) return true;
  uint8_t image[kKeyHeaderSize];
  EncodeKeyHeader(fb->desc[k], image);
  return JournalHeader(fb, k, image, link);
}

void FinishKeyChange(FileBlock fb, uint16_t k, int16_t rolledBackError) {
  (void)k;
  if (fb->journaled) EndJournaledOperation(fb, rolledBackError);
}

}  // namespace isam
