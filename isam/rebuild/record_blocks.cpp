#include "isam/rebuild/record_blocks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/data_file.h"

namespace isam {

RecordBlocks::RecordBlocks(FileBlock fb, int32_t count, uint32_t blockBytes)
    : fb_(fb), count_(count), length_(static_cast<uint32_t>(fb->desc[0].length)) {
  perBlock_ = std::max(1u, blockBytes / length_);
  if (count_ > 0) perBlock_ = std::min(perBlock_, static_cast<uint32_t>(count_));
}

bool RecordBlocks::Take() {
  block_.reset(new (std::nothrow) uint8_t[size_t{perBlock_} * length_]);
  if (!block_) return Fail(kErrRebuildMemory);
  return true;
}

bool RecordBlocks::Next(uint8_t* record) {
  if (next_ == end_) {
    auto n = static_cast<int32_t>(std::min<int64_t>(perBlock_, int64_t{count_} - next_ + 1));
    if (n <= 0) return Fail(kErrShortRead);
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

bool FileRecords::Take() {
  block_.reset(new (std::nothrow) uint8_t[size_t{perBlock_} * length_]);
  if (!block_) return Fail(kErrRebuildMemory);
  return true;
}

// Moves the part record left to the front and reads until the block is
// full or the file ends.
bool FileRecords::Fill() {
  const uint32_t size = perBlock_ * length_;
  std::memmove(block_.get(), block_.get() + at_, held_ - at_);
  held_ -= at_;
  at_ = 0;
  while (!ended_ && held_ < size) {
    uint32_t done = 0;
    if (!FileRead(file_, block_.get() + held_, size - held_, done)) return false;
    if (done == 0) ended_ = true;
    held_ += done;
  }
  return true;
}

const uint8_t* FileRecords::Next() {
  if (held_ - at_ < length_ && (!Fill() || held_ < length_)) {
    if (IsamSucceeded) SetError(kErrShortRead);
    return nullptr;
  }
  const uint8_t* record = block_.get() + at_;
  at_ += length_;
  return record;
}

RecordAppender::RecordAppender(FileBlock fb, uint32_t perBlock)
    : fb_(fb), length_(static_cast<uint32_t>(fb->desc[0].length)), perBlock_(perBlock) {}

bool RecordAppender::Take() {
  block_.reset(new (std::nothrow) uint8_t[size_t{perBlock_} * length_]);
  if (!block_) return Fail(kErrRebuildMemory);
  return true;
}

bool RecordAppender::Add(const uint8_t* record) {
  std::memcpy(block_.get() + size_t{held_} * length_, record, length_);
  return ++held_ < perBlock_ || Flush();
}

bool RecordAppender::Flush() {
  if (held_ == 0) return true;
  IsamFileDesc& d = fb_->desc[0];
  if (!MarkModified(fb_)) return false;
  d.headerDirty = true;
  if (!FileWriteAt(fb_->data, (int64_t{d.allocated} + 1) * length_, block_.get(), held_ * length_))
    return false;
  d.allocated += static_cast<int32_t>(held_);
  held_ = 0;
  return true;
}

}  // namespace isam
