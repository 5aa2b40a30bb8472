/*
 * Decides which columns an export has and how their text is altered. RefusedOption comes first and
 * turns away options the format cannot honour; FieldSelection then maps the wanted names to
 * positions in the kind's full field list, and Values uses those positions to pick and reorder the
 * fields of each record.
 */
#include "tools/isamtool/export_options.h"

#include <cctype>

namespace isamtool {
namespace {

constexpr const char* kPasswordTag = "PASSWORD";

// The cast keeps characters above 127 from reaching toupper as negative numbers, for which it is
// undefined.
std::string Upper(std::string word) {
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

// A tag as written on the command line: the tag itself or its member name.
bool Names(const FieldName& field, const std::string& word) {
  std::string upper = Upper(word);
  return upper == field.tag || upper == Upper(MemberName(field.tag));
}

// Only blanks are cut, not tabs. For two blanks, "AB C" and one more blank, first is 2 and the
// last non-blank 5, so 5 - 2 + 1 = 4 characters remain.
std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string RefusedOption(ExportFormat format, const ExportOptions& options) {
  if (format != ExportFormat::kCsv) {
    if (options.bom) return "--bom applies to the csv format only";
    if (options.safe) return "--safe applies to the csv format only";
  }
  if (format == ExportFormat::kLst) {
    if (!options.fields.empty()) return "--fields does not apply to lst, which holds every tag";
    if (options.noPasswords) return "--no-passwords does not apply to lst, which holds every tag";
    if (options.trim) return "--trim does not apply to lst, which holds the text as stored";
  }
  return "";
}

// Starts with each field at its own position, so Values works even when Choose is not called.
FieldSelection::FieldSelection(RecordKind kind) : kind_(kind), fields_(FieldsOf(kind)) {
  for (size_t i = 0; i < fields_.size(); ++i) from_.push_back(i);
}

// Works on a local list and changes the members only after every word has passed, so a refusal
// leaves the selection as it was.
bool FieldSelection::Choose(const ExportOptions& options, std::string& error) {
  const std::vector<FieldName>& all = FieldsOf(kind_);
  std::vector<size_t> chosen;
  for (const std::string& word : options.fields) {
    size_t i = 0;
    while (i < all.size() && !Names(all[i], word)) ++i;
    if (i == all.size()) {
      error = std::string("--fields: ") + KindName(kind_) + " have no field \"" + word + "\"";
      return false;
    }
    // Positions are compared, not words, so a tag and its member name count as the same field.
    // Values relies on this: it moves each value out, and a repeated position would find it
    // already taken.
    for (size_t before : chosen) {
      if (before != i) continue;
      error = "--fields names " + std::string(all[i].tag) + " twice";
      return false;
    }
    if (options.noPasswords && all[i].tag == std::string(kPasswordTag)) {
      error = "--fields names PASSWORD, which --no-passwords leaves out";
      return false;
    }
    chosen.push_back(i);
  }
  if (options.fields.empty()) {
    for (size_t i = 0; i < all.size(); ++i)
      if (!options.noPasswords || all[i].tag != std::string(kPasswordTag)) chosen.push_back(i);
  }
  // Both lists keep the order asked for: choosing positions 4 and 1 gives from_ = {4, 1}, with
  // fields_ alongside.
  from_ = chosen;
  fields_.clear();
  for (size_t i : from_) fields_.push_back(all[i]);
  trim_ = options.trim;
  return true;
}

std::vector<FieldValue> FieldSelection::Values(const std::vector<uint8_t>& record) const {
  std::vector<FieldValue> all = ValuesOf(kind_, record);
  // Without values there is nothing to index by from_, so the empty list is passed on.
  if (all.empty()) return all;
  std::vector<FieldValue> values;
  values.reserve(from_.size());
  for (size_t i : from_) {
    values.push_back(std::move(all[i]));
    if (trim_ && values.back().kind == FieldKind::kText)
      values.back().text = Trimmed(values.back().text);
  }
  return values;
}

// Only the first character counts, so a blank before = leaves the text unmarked unless trimming
// has removed that blank earlier. The test for empty text must precede front().
std::string SpreadsheetSafe(const std::string& text) {
  if (text.empty() || std::string("=+-@\t\r").find(text.front()) == std::string::npos) return text;
  return "'" + text;
}

}  // namespace isamtool
