/*
 * Splits CSV text into numbered rows in one pass from front to back. ParseCsv steps over a byte
 * order mark, then calls Field until it reports a row end; the two share the position `at`, which
 * Field moves past each separator.
 */
#include "tools/isamtool/csv_reader.h"

namespace isamtool {
namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// One field from `at`, which is left after its comma or its row end;
// `rowEnds` tells which.
bool Field(const std::string& t, size_t& at, std::string& field, bool& rowEnds) {
  field.clear();
  bool quoted = at < t.size() && t[at] == '"';
  if (quoted) {
    for (++at;; ++at) {
      if (at >= t.size()) return false;
      if (t[at] != '"') {
        field += t[at];
      } else if (at + 1 < t.size() && t[at + 1] == '"') {
        field += '"';
        ++at;
      } else {
        ++at;
        break;
      }
    }
  }
  // Text after a closing quote is kept as it stands, so "a""b"c gives a"bc. A CR without an LF
  // stays in the field.
  while (at < t.size() && t[at] != ',' && t[at] != '\n' &&
         !(t[at] == '\r' && at + 1 < t.size() && t[at + 1] == '\n'))
    field += t[at++];
  // The end of the text ends the row too, but a last comma does not: "a," gives a second, empty
  // field.
  rowEnds = at >= t.size() || t[at] != ',';
  if (at < t.size()) at += t[at] == '\r' ? 2 : 1;
  return true;
}

}  // namespace

bool ParseCsv(const std::string& text, std::vector<CsvRow>& rows, std::string& error) {
  size_t at = text.compare(0, sizeof kByteOrderMark - 1, kByteOrderMark) == 0
                  ? sizeof kByteOrderMark - 1
                  : 0;
  int64_t number = 0;
  while (at < text.size()) {
    CsvRow row{++number, {}};
    bool rowEnds = false;
    while (!rowEnds) {
      std::string field;
      if (!Field(text, at, field, rowEnds)) {
        error = "row " + std::to_string(number) + ": a quoted field does not end";
        return false;
      }
      row.fields.push_back(std::move(field));
    }
    rows.push_back(std::move(row));
  }
  return true;
}

}  // namespace isamtool
