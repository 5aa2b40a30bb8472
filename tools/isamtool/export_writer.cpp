/*
 * Picks the writer for an export format and holds two text helpers the export code shares. The
 * factory hands each writer only the arguments it needs, so only the lst writer gets `err` and
 * only the csv writer the options.
 */
#include "tools/isamtool/export_writer.h"

#include "platform/cp437.h"
#include "tools/isamtool/export_options.h"

namespace isamtool {

constexpr unsigned char kFirstPcCharacter = 0x80;

std::unique_ptr<ExportWriter> MakeExportWriter(ExportFormat format, const FieldSelection& columns,
                                               const ExportOptions& options,
                                               const std::string& output, std::ostream& err,
                                               std::string& error) {
  switch (format) {
    case ExportFormat::kLst:
      return MakeLstWriter(columns.Kind(), output, err, error);
    case ExportFormat::kCsv:
      return MakeCsvWriter(columns, options, output, error);
    case ExportFormat::kJson:
      return MakeJsonWriter(columns, output, error);
    case ExportFormat::kSqlite:
      return MakeSqliteWriter(columns, output, error);
  }
  return nullptr;
}

std::string PcToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // The loop variable is unsigned because a signed char would make 80h to FFh negative, and they
  // would pass as ASCII.
  for (unsigned char c : text) {
    if (c < kFirstPcCharacter)
      out += static_cast<char>(c);
    else
      out += platform::Cp437ToUtf8(c);
  }
  return out;
}

bool IsStandardOutput(const std::string& output) {
  return output.empty() || output == "-";
}

}  // namespace isamtool
