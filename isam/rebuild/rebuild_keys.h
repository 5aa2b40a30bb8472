// The key phase of a rebuild: every index built anew from the records of
// the new data file, one index after the other. Where a key that must be
// unique repeats, the later record goes to the report and is removed,
// with its entries in the indexes built before.
#pragma once

#include <cstdint>
#include <string>

#include "isam/isam.h"

namespace isam {

// What the key phase works with: the new fileblock, whose records
// 1..count are the copied ones, and the new-record buffer that the key
// builder, the progress procedure and the report are given.
struct KeyPhase {
  FileBlock fb;
  int32_t count;
  int16_t keyCount;
  IsamKeyBuilder keyBuilder;
  uint8_t* record;
  int32_t recordLength;
  std::string reportName;
};

// Builds index 1 to keyCount. Each index is sorted and written page by
// page; when the free memory cannot hold the sort, the entries are
// inserted one by one instead. Both give the same entries, the same
// report, the same progress calls and the same errors at the same record.
// False with the error set; the report file is closed either way.
bool BuildIndexes(const KeyPhase& phase);

}  // namespace isam
