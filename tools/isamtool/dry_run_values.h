// The values of a list's blocks as written, beside the records the readers
// make of them: a value that a record cannot hold (a text longer than its
// field, a number outside its range or no number, a body of more lines
// than a message has) is cut or replaced by the reader without a word,
// and the dry run names it.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/isamtool/record_kind.h"

namespace isamtool {

struct ListBlockValues {
  std::vector<std::pair<std::string, std::string>> tags;  // tag, value as the reader takes it
  int bodyLines = 0;
  size_t longestBodyLine = 0;  // margin included
};

// The blocks of the list in the order the reader numbers them.
std::vector<ListBlockValues> ReadBlockValues(const std::string& list, RecordKind kind);

// Names on `out` each value of block `block` that `record` does not hold
// as written; true when there was one.
bool ReportUnfitValues(RecordKind kind, const ListBlockValues& values,
                       const std::vector<uint8_t>& record, int32_t block, std::ostream& out);

template <typename Rec>
std::vector<uint8_t> RecordBytes(const Rec& rec) {
  std::vector<uint8_t> bytes(sizeof rec);
  std::memcpy(bytes.data(), &rec, sizeof rec);
  return bytes;
}

}  // namespace isamtool
