// Which of the host's databases a fileblock holds, and the key strings its
// records must be indexed under.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/isamtool/fileblock_files.h"

namespace isamtool {

enum class RecordKind { kUnknown, kCallers, kMessages };

// The kind whose record length and key definitions the fileblock has.
RecordKind RecognisedKind(const FileblockFiles& files);
// "callers", "messages" or "records of unknown layout"
const char* KindName(RecordKind kind);
int32_t RecordLengthOf(RecordKind kind);
// The key definitions of a kind, as (length, duplicates) pairs.
struct KeyShape {
  uint8_t length;
  uint8_t duplicates;
};
std::vector<KeyShape> KeyShapesOf(RecordKind kind);

// The key string that `record` (of `kind`, live) must be indexed under in
// key k, built by the common record code the importers use.
std::string KeyOf(RecordKind kind, const std::vector<uint8_t>& record, int k);

}  // namespace isamtool
