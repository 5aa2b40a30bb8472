// Records of a data file in blocks of many records: read in order from a
// fileblock or from a saved file, and appended to a new fileblock.
#pragma once

#include <cstdint>
#include <memory>

#include "isam/dos/dos_layer.h"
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

// Every whole record of an open file from its position on, in order, as a
// run of reads of a given size: what reading the file record by record
// would give, a part record at its end left out.
class FileRecords {
 public:
  FileRecords(const IsamFileRec& file, uint32_t length, uint32_t perBlock)
      : file_(file), length_(length), perBlock_(perBlock) {}
  // False (10411 set) when the buffer cannot be had.
  bool Take();
  // The next record, inside the block, valid until the next call; nullptr
  // at the end of the file (10070 set) or with the read's error set.
  const uint8_t* Next();

 private:
  bool Fill();

  const IsamFileRec& file_;
  uint32_t length_, perBlock_;
  std::unique_ptr<uint8_t[]> block_;
  uint32_t at_ = 0, held_ = 0;  // the block holds bytes at_..held_ - 1 still to give
  bool ended_ = false;
};

// Records added to an empty fileblock without the journal or a network, as
// inserting them one by one would number them (1, 2, ...), written in
// blocks. Nothing is committed here; the fileblock's sync does that.
class RecordAppender {
 public:
  RecordAppender(FileBlock fb, uint32_t perBlock);
  // False (10411 set) when the buffer cannot be had.
  bool Take();
  // Adds a record; false with the write's error set.
  bool Add(const uint8_t* record);
  // Writes the records still held; the fileblock then counts every record
  // added.
  bool Flush();

 private:
  FileBlock fb_;
  uint32_t length_, perBlock_;
  std::unique_ptr<uint8_t[]> block_;
  uint32_t held_ = 0;
};

}  // namespace isam
