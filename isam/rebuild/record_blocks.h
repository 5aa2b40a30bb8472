// Reads the records of a data file in order, many records to one read.
#pragma once

#include <cstdint>
#include <memory>

#include "isam/fileblock/fileblock.h"

namespace isam {

class RecordBlocks {
 public:
  // Records 1..count of fb's data file, `blockBytes` (at least one record)
  // to a read.
  RecordBlocks(FileBlock fb, int32_t count, uint32_t blockBytes);
  // False (10411 set) when the buffer cannot be had.
  bool Take();
  // Back to record 1.
  void Restart() { first_ = next_ = end_ = 1; }
  // Copies the next record to `record`; false with the read's error set.
  bool Next(uint8_t* record);

 private:
  FileBlock fb_;
  int32_t count_;
  uint32_t length_, perBlock_;
  std::unique_ptr<uint8_t[]> block_;
  int32_t first_ = 1, next_ = 1, end_ = 1;  // the block holds records first_..end_ - 1
};

}  // namespace isam
