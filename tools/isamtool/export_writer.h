// The export formats: each takes the live records in record order and
// writes them to its output.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tools/isamtool/record_kind.h"

namespace isamtool {

class FieldSelection;
struct ExportOptions;

enum class ExportFormat { kLst, kCsv, kJson, kSqlite };

class ExportWriter {
 public:
  virtual ~ExportWriter() = default;
  virtual void Record(int32_t number, const std::vector<uint8_t>& bytes) = 0;
  // Completes the output; false with `error` set when it could not be written.
  virtual bool Finish(std::string& error) = 0;
  // The values written that do not read back as they are stored.
  virtual int64_t Inexact() const { return 0; }
};

// A writer for `format` to `output` ("" or "-": standard output, which
// sqlite does not take); nullptr with `error` set when it cannot start.
// The csv, json and sqlite writers write the columns of `columns`, which
// outlives them; the lst writer every tag, and names on `err` each value
// that the list cannot carry.
std::unique_ptr<ExportWriter> MakeExportWriter(ExportFormat format, const FieldSelection& columns,
                                               const ExportOptions& options,
                                               const std::string& output, std::ostream& err,
                                               std::string& error);

std::unique_ptr<ExportWriter> MakeLstWriter(RecordKind kind, const std::string& output,
                                            std::ostream& err, std::string& error);
std::unique_ptr<ExportWriter> MakeCsvWriter(const FieldSelection& columns,
                                            const ExportOptions& options, const std::string& output,
                                            std::string& error);
std::unique_ptr<ExportWriter> MakeJsonWriter(const FieldSelection& columns,
                                             const std::string& output, std::string& error);
std::unique_ptr<ExportWriter> MakeSqliteWriter(const FieldSelection& columns,
                                               const std::string& output, std::string& error);

// Text of the PC character set as UTF-8: ASCII as it is, the characters
// from 80h through the PC's code page.
std::string PcToUtf8(const std::string& text);

bool IsStandardOutput(const std::string& output);

}  // namespace isamtool
