// The fields of a caller or message record as the export formats show
// them: one per tag of the text list, in the list's order, plus the
// message text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/isamtool/record_kind.h"

namespace isamtool {

enum class FieldKind { kText, kNumber, kFlag };

struct FieldValue {
  FieldKind kind;
  std::string text;  // kText: the stored bytes, in the PC character set
  int64_t number = 0;
  bool flag = false;
};

struct FieldName {
  const char* tag;  // as in the text list: "TO-NAME"
  FieldKind kind;
};

// The message text, one field beside the tags: its lines joined by a line feed.
constexpr const char* kTextTag = "TEXT";

const std::vector<FieldName>& FieldsOf(RecordKind kind);
// The values of a live record, in the order of FieldsOf.
std::vector<FieldValue> ValuesOf(RecordKind kind, const std::vector<uint8_t>& record);

// The tag in lower case with "-" as "_": a name that JSON tools and SQL
// take without quoting ("to_name").
std::string MemberName(const char* tag);

}  // namespace isamtool
