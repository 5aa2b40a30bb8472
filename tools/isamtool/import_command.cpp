// The reverse of a csv or json export: each row becomes a record of the
// kind, every value checked against its field, and the records that hold
// only what the list carries are written as the list the importers read.
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "tools/isamtool/csv_reader.h"
#include "tools/isamtool/export_options.h"
#include "tools/isamtool/export_target.h"
#include "tools/isamtool/export_writer.h"
#include "tools/isamtool/field_store.h"
#include "tools/isamtool/list_carry.h"
#include "tools/isamtool/record_fields.h"
#include "tools/isamtool/report.h"
#include "tools/isamtool/salvage_commands.h"

namespace isamtool {
namespace {

// One value of a row: the field it is for and its text; a JSON value
// that is of no kind the field takes has `why` set instead.
struct Cell {
  int field;
  std::string text, why;
};
// A row on its way to the sink. One entry in bad is enough to leave the row out; its column is "*"
// when the fault lies in the row as a whole.
struct Row {
  int64_t number;
  std::vector<Cell> cells;
  std::vector<std::pair<std::string, std::string>> bad;  // column, why
};

// Turns rows into records and passes the faultless ones to the writer. Each row taken adds to
// exactly one of the two counts. Writer and stream are held by reference and must outlive the
// sink.
class RowSink {
 public:
  // `unit`: what the rows are called, "row" in a table, "line" in JSON Lines.
  RowSink(RecordKind kind, const std::string& file, const char* unit, ExportWriter& writer,
          std::ostream& err)
      : kind_(kind), file_(file), unit_(unit), writer_(writer), err_(err) {}
  void Take(Row& row);
  int64_t LeftOut() const { return leftOut_; }
  int64_t Written() const { return written_; }

 private:
  RecordKind kind_;
  std::string file_;
  const char* unit_;
  ExportWriter& writer_;
  std::ostream& err_;
  int64_t leftOut_ = 0, written_ = 0;
};

// Starts from a new record, so a field without a cell keeps the value it has there. The cells
// after a bad one are still tried, so that one run names every column that fails.
void RowSink::Take(Row& row) {
  std::vector<uint8_t> record = NewRecord(kind_);
  for (const Cell& c : row.cells) {
    std::string why = c.why;
    if (why.empty()) StoreField(kind_, c.field, c.text, record, why);
    if (!why.empty()) row.bad.emplace_back(FieldsOf(kind_)[c.field].tag, why);
  }
  // The record is completed and tested against the list only when every value was stored; a tag
  // found here still drops the row.
  if (row.bad.empty()) {
    CompleteRecord(kind_, record);
    for (const std::string& tag : TagsTheListChanges(kind_, record))
      row.bad.emplace_back(tag,
                           "the list cannot carry it as given (lower case, a \"]\", a line end, "
                           "or blanks the importer strips)");
  }
  for (const auto& [column, why] : row.bad)
    err_ << "isamtool import: " << file_ << " " << unit_ << " " << row.number << " column "
         << column << ": " << why << "; the row is left out\n";
  if (!row.bad.empty()) {
    ++leftOut_;
    return;
  }
  writer_.Record(static_cast<int32_t>(row.number), record);
  ++written_;
}

// The header's columns as fields; false with `error` for an unknown or a
// repeated column.
bool HeaderFields(RecordKind kind, const std::vector<std::string>& header, std::vector<int>& fields,
                  std::string& error) {
  // error must be empty on entry, as any text in it counts as failure. On success fields[i] is the
  // field of column i.
  for (const std::string& column : header) {
    int f = FieldIndexOf(kind, column);
    if (f < 0) error = "column \"" + column + "\" is no field of the " + KindName(kind);
    for (int earlier : fields)
      if (f >= 0 && earlier == f) error = "column \"" + column + "\" is given twice";
    if (!error.empty()) return false;
    fields.push_back(f);
  }
  return true;
}

// Returns false only for faults of the whole text, found before the first row reaches the sink. A
// bad row is counted there and the result stays true.
bool ImportCsv(RecordKind kind, const std::string& text, RowSink& sink, std::string& error) {
  std::vector<CsvRow> rows;
  if (!ParseCsv(text, rows, error)) return false;
  if (rows.empty()) {
    error = "there is no header row";
    return false;
  }
  std::vector<int> fields;
  if (!HeaderFields(kind, rows[0].fields, fields, error)) return false;
  // Row 0 is the header. In a table of one column an empty line is kept, since it can stand for an
  // empty value.
  for (size_t r = 1; r < rows.size(); ++r) {
    // An empty line between rows, as some editors leave one, is no row.
    if (fields.size() > 1 && rows[r].fields.size() == 1 && rows[r].fields[0].empty()) continue;
    Row row{rows[r].number, {}, {}};
    if (rows[r].fields.size() != fields.size())
      row.bad.emplace_back("*", std::to_string(rows[r].fields.size()) + " fields, the header has " +
                                    std::to_string(fields.size()));
    // A row of the wrong length still has its cells checked as far as they pair up: with 5 columns
    // and 3 values, the 3 are tried.
    for (size_t i = 0; i < fields.size() && i < rows[r].fields.size(); ++i)
      row.cells.push_back({fields[i], rows[r].fields[i], ""});
    sink.Take(row);
  }
  return true;
}

// A string is taken for a field of any kind and left to StoreField to judge; other JSON types must
// match the field's kind.
Cell JsonCell(RecordKind kind, int field, const nlohmann::json& v) {
  FieldKind want = FieldsOf(kind)[field].kind;
  if (v.is_string()) return {field, v.get<std::string>(), ""};
  // Numbers with a fraction part are refused, 2.0 as well as 2.5. Unsigned values are read as
  // such, because one above the int64_t range would not survive the signed read.
  if (want == FieldKind::kNumber && v.is_number_integer())
    return {field,
            v.is_number_unsigned() ? std::to_string(v.get<uint64_t>())
                                   : std::to_string(v.get<int64_t>()),
            ""};
  if (want == FieldKind::kFlag && v.is_boolean()) return {field, v.get<bool>() ? "Y" : "N", ""};
  const char* wanted = want == FieldKind::kText     ? "a string"
                       : want == FieldKind::kNumber ? "a whole number"
                                                    : "true or false";
  return {field, "", std::string("a ") + v.type_name() + " value, not " + wanted};
}

void ImportJsonLine(RecordKind kind, int64_t number, const std::string& line, RowSink& sink) {
  Row row{number, {}, {}};
  // The parser is told not to throw: broken text gives a discarded value, which is no object, so
  // the sink reports and counts the line like any other bad row.
  nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
  if (!object.is_object()) row.bad.emplace_back("*", "the line is no JSON object");
  for (auto it = object.begin(); object.is_object() && it != object.end(); ++it) {
    int f = FieldIndexOf(kind, it.key());
    if (f < 0)
      row.bad.emplace_back(it.key(), std::string("no field of the ") + KindName(kind));
    else if (!it.value().is_null())  // null: the new record's value, as a missing member
      row.cells.push_back(JsonCell(kind, f, it.value()));
  }
  sink.Take(row);
}

// Blank lines are skipped but counted, so that the reported number is the line's place in the
// file.
void ImportJson(RecordKind kind, const std::string& text, RowSink& sink) {
  int64_t number = 0;
  for (size_t at = 0; at < text.size();) {
    // Without a further line end, find gives npos and min the text's size; at then moves past the
    // end and the loop stops. Two lines "{}" with one line end between them are 5 bytes: end is 2,
    // then 5, and at is 3, then 6.
    size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    ++number;
    at = end + 1;
    if (line.find_first_not_of(" \t\r") != std::string::npos)
      ImportJsonLine(kind, number, line, sink);
  }
}

// Only all lower or all upper case counts: "a.JSON" is JSON, "a.Json" is read as csv when the
// format goes by name.
bool IsJsonName(const std::string& path) {
  for (const char* ext : {".json", ".jsonl", ".ndjson", ".JSON", ".JSONL", ".NDJSON"}) {
    std::string e = ext;
    if (path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0)
      return true;
  }
  return false;
}

int Failed(const std::string& error, std::ostream& err) {
  err << "isamtool import: " << error << '\n';
  return kExitCannotRun;
}

}  // namespace

// Reads the whole input first, then prepares target and writer, feeds the rows through the sink,
// and commits last, once Finish has succeeded. An error on the way returns before Commit; a bad
// row does not.
int RunImport(const ImportOptions& o, std::ostream& err) {
  std::ifstream in(o.input, std::ios::binary);
  if (!in) return Failed(o.input + " cannot be read", err);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return Failed(o.input + " cannot be read", err);
  bool json =
      o.format == TableFormat::kJson || (o.format == TableFormat::kByName && IsJsonName(o.input));
  ExportTarget target;
  std::string error;
  if (!target.Prepare(o.output, FileNames{o.input, "", "", ""}, !o.force, error))
    return Failed(error, err);
  const FieldSelection allFields(o.kind);  // outlives the writer, as writers keep it
  std::unique_ptr<ExportWriter> writer = MakeExportWriter(
      ExportFormat::kLst, allFields, ExportOptions{}, target.WritePath(), err, error);
  if (!writer) return Failed(error, err);
  RowSink sink(o.kind, o.input, json ? "line" : "row", *writer, err);
  if (json)
    ImportJson(o.kind, text, sink);
  else if (!ImportCsv(o.kind, text, sink, error))
    return Failed(o.input + ": " + error + "; nothing written", err);
  if (!writer->Finish(error) || !target.Commit(error)) return Failed(error, err);
  err << "isamtool import: " << sink.Written() << " records written, " << sink.LeftOut()
      << (json ? " lines" : " rows") << " left out\n";
  // Rows left out change the exit code although the others have been committed.
  return sink.LeftOut() == 0 ? kExitDone : kExitProblems;
}

}  // namespace isamtool
