// CSV as RFC 4180 has it: a header row of the list's tag names, one row a
// record, CR LF after every row, and a field quoted when it holds a comma,
// a quote or a line end, its quotes doubled.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "tools/isamtool/export_options.h"
#include "tools/isamtool/export_writer.h"
#include "tools/isamtool/output_stream.h"
#include "tools/isamtool/record_fields.h"

namespace isamtool {
namespace {

const char kRowEnd[] = "\r\n";
const char kByteOrderMark[] = "\xEF\xBB\xBF";

// Text without a special character, the empty text included, comes back bare. Otherwise it is
// wrapped and its quotes doubled: say "hi" becomes "say ""hi""".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The apostrophe goes in before the quoting, so it ends up inside the quotes: with safe set,
// =A1,B1 is written as "'=A1,B1". Numbers are not marked, so -5 stays a number.
std::string CsvValue(const FieldValue& v, bool safe) {
  switch (v.kind) {
    case FieldKind::kText:
      return CsvField(safe ? SpreadsheetSafe(PcToUtf8(v.text)) : PcToUtf8(v.text));
    case FieldKind::kNumber:
      return std::to_string(v.number);
    case FieldKind::kFlag:
      break;
  }
  return v.flag ? "Y" : "N";
}

class CsvWriter : public ExportWriter {
 public:
  CsvWriter(const FieldSelection& columns, const ExportOptions& options,
            std::unique_ptr<OutputStream> out)
      : columns_(columns), safe_(options.safe), out_(std::move(out)) {
    std::string header;
    for (const FieldName& f : columns_.Fields())
      header += (header.empty() ? "" : ",") + std::string(f.tag);
    // The mark has to be the first bytes of the output, hence it goes out together with the header
    // and before any record.
    out_->Stream() << (options.bom ? kByteOrderMark : "") << header << kRowEnd;
  }
  void Record(int32_t, const std::vector<uint8_t>& bytes) override {
    std::string row;
    // A flag is needed because an empty row does not mean the first column: an empty text followed
    // by A must give ,A and not A.
    bool first = true;
    for (const FieldValue& v : columns_.Values(bytes)) {
      if (!first) row += ',';
      first = false;
      row += CsvValue(v, safe_);
    }
    out_->Stream() << row << kRowEnd;
  }
  // Record does not look at the outcome of its writes; the caller learns of it here, so Finish
  // must be called before the output is used.
  bool Finish(std::string& error) override { return out_->Finish(error); }

 private:
  const FieldSelection& columns_;
  bool safe_;
  std::unique_ptr<OutputStream> out_;
};

}  // namespace

// Returns nullptr with the error set by Open when the output cannot be opened. The columns are not
// copied and must live as long as the writer.
std::unique_ptr<ExportWriter> MakeCsvWriter(const FieldSelection& columns,
                                            const ExportOptions& options, const std::string& output,
                                            std::string& error) {
  std::unique_ptr<OutputStream> out = OutputStream::Open(output, error);
  if (!out) return nullptr;
  return std::make_unique<CsvWriter>(columns, options, std::move(out));
}

}  // namespace isamtool
