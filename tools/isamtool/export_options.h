// What an export writes of each record beyond the format itself: the
// columns chosen, text without its stored blanks, and the marks a
// spreadsheet needs. The writers take the columns through FieldSelection
// and stay unaware of the options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/isamtool/export_writer.h"
#include "tools/isamtool/record_fields.h"

namespace isamtool {

struct ExportOptions {
  std::vector<std::string> fields;  // the columns wanted, in order; empty: all
  bool noPasswords = false;         // leave the PASSWORD column out
  bool trim = false;                // text without leading and trailing blanks
  bool bom = false;                 // csv: a UTF-8 byte order mark first
  bool safe = false;                // csv: an apostrophe before what reads as a formula
};

// Refuses an option that `format` cannot honour: the lst list always holds
// every tag as stored, so that it loads back. "" when all apply.
std::string RefusedOption(ExportFormat format, const ExportOptions& options);

// The columns of an export and the values of a record in them.
class FieldSelection {
 public:
  // Every field of `kind` as stored.
  explicit FieldSelection(RecordKind kind);
  // The fields `options` ask for; false with `error` naming a field that
  // `kind` does not have (a tag or its member name, in any letter case).
  bool Choose(const ExportOptions& options, std::string& error);

  RecordKind Kind() const { return kind_; }
  const std::vector<FieldName>& Fields() const { return fields_; }
  // The values of a live record, in the order of Fields.
  std::vector<FieldValue> Values(const std::vector<uint8_t>& record) const;

 private:
  RecordKind kind_;
  std::vector<FieldName> fields_;
  std::vector<size_t> from_;  // where each field is among all of the kind
  bool trim_ = false;
};

// `text` with an apostrophe in front when a spreadsheet would take it for
// a formula: it starts with =, +, -, @, a tab or a carriage return.
std::string SpreadsheetSafe(const std::string& text);

}  // namespace isamtool
