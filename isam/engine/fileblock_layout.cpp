// BTFileBlockLayout: what an open fileblock's records and keys look like.
#include "isam/fileblock/fileblock.h"
#include "isam/network/operation.h"

void BTFileBlockLayout(FileBlock fb, int32_t& recordLength, uint16_t& keyCount) {
  using namespace isam;
  recordLength = 0;
  keyCount = 0;
  Operation op(fb, kCheckHandle);
  if (!op.ok()) return;
  recordLength = fb->desc[0].length;
  keyCount = static_cast<uint16_t>(fb->keyCount);
}
