/*
 * Hands out records 1 to count in order from a block buffer that one read refills when it runs
 * empty; Take must have supplied the buffer before the first Next.
 */
#include "isam/rebuild/record_blocks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"

namespace isam {

RecordBlocks::RecordBlocks(FileBlock fb, int32_t count, uint32_t blockBytes)
    : fb_(fb), count_(count), length_(static_cast<uint32_t>(fb->desc[0].length)) {
  perBlock_ = std::max(1u, blockBytes / length_);
  if (count_ > 0) perBlock_ = std::min(perBlock_, static_cast<uint32_t>(count_));
}

bool RecordBlocks::Take() {
  block_.reset(new (std::nothrow) uint8_t[size_t{perBlock_} * length_]);
  if (!block_) return Fail(kErrRebuildMemory), false;
  return true;
}

bool RecordBlocks::Next(uint8_t* record) {
  if (next_ == end_) {
    // The last block may be short: 10 records at 4 to a block are read as 4, 4 and 2, and an
    // eleventh call gets n = 0 and fails.
    auto n = static_cast<int32_t>(std::min<int64_t>(perBlock_, int64_t{count_} - next_ + 1));
    if (n <= 0) return Fail(kErrShortRead), false;
    if (!FileReadAt(fb_->data, int64_t{next_} * length_, block_.get(),
                    static_cast<uint32_t>(n) * length_))
      return false;
    first_ = next_;
    end_ = next_ + n;
  }
  std::memcpy(record, block_.get() + size_t{static_cast<uint32_t>(next_ - first_)} * length_,
              length_);
  ++next_;
  return true;
}

}  // namespace isam
