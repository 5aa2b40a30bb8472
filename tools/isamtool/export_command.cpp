/*
 * Runs one export from the check of its options to the exit code. RunExport tests the options, the
 * record length and the output first, then streams the live records through a format's writer into
 * a target, and commits that target only once the writer has finished. Signs that the files were
 * in motion are gathered before the read and again after it; they do not stop the export but
 * become warnings and a different exit code.
 */
#include "isam/files/isam_files.h"
#include "tools/isamtool/commands.h"
#include "tools/isamtool/export_target.h"
#include "tools/isamtool/fileblock_pass.h"

namespace isamtool {
namespace {

// What says that the files were not at rest when the read began: their
// records may be missing or about to change.
std::vector<std::string> UnsettledState(const FileblockFiles& files) {
  // The three tests are independent, so several reasons can come back together.
  std::vector<std::string> found;
  if (isam_files::FileExists(files.Names().saved))
    found.push_back(ShortName(files.Names().saved) + " is there: a rebuild is running or was cut");
  if (files.Data().inUse == isam_files::kInUse)
    found.push_back(ShortName(files.Names().data) + " is marked in use: changes were not flushed");
  if (ReadDiaState(files.Names().dia, files.Data().keyCount).kind == DiaKind::kJournal)
    found.push_back(ShortName(files.Names().dia) + " holds an unfinished journal");
  return found;
}

int Failed(const std::string& error, std::ostream& err) {
  err << "isamtool export: " << error << '\n';
  return kExitCannotRun;
}

}  // namespace

int RunExport(RecordKind kind, const std::string& name, ExportFormat format,
              const ExportOptions& options, const std::string& output, ReadLock& lock,
              std::ostream& err) {
  FileblockPass pass;
  std::string error = RefusedOption(format, options);
  if (!error.empty()) return Failed(error, err);
  // The csv, json and sqlite writers keep a reference to these columns, so they must be chosen
  // before the writer is made and must outlive it.
  FieldSelection columns(kind);
  if (!columns.Choose(options, error)) return Failed(error, err);
  if (!OpenFileblock(name, lock, pass.files, error)) return Failed(error, err);
  // The record bytes are later decoded by the layout of the kind, so a file of another record
  // length is refused here.
  if (pass.files.Data().recordLength != RecordLengthOf(kind)) {
    return Failed(name + " holds records of " + std::to_string(pass.files.Data().recordLength) +
                      " bytes, not " + KindName(kind) + " (" +
                      std::to_string(RecordLengthOf(kind)) + " bytes)",
                  err);
  }
  if (format == ExportFormat::kSqlite && IsStandardOutput(output))
    return Failed("the sqlite format needs --output FILE", err);
  // Declared before the writer, so that on an early return the writer is destroyed first and lets
  // go of its file.
  ExportTarget target;
  if (!target.Prepare(output, pass.files.Names(), format == ExportFormat::kSqlite, error))
    return Failed(error, err);
  std::unique_ptr<ExportWriter> writer =
      MakeExportWriter(format, columns, options, target.WritePath(), err, error);
  if (!writer) return Failed(error, err);
  std::vector<std::string> unsettled = UnsettledState(pass.files);
  Report report;
  pass.data = CheckDataFile(pass.files, report);
  ForEachLiveRecord(
      pass.files, pass.data, report,
      [&](int32_t n, const std::vector<uint8_t>& bytes) { writer->Record(n, bytes); });
  // The order matters: Finish completes and closes the output, and when it fails Commit is not
  // reached.
  if (!writer->Finish(error) || !target.Commit(error)) return Failed(error, err);
  if (!pass.files.Unchanged())
    unsettled.push_back(ShortName(pass.files.Names().data) + " changed while it was read");
  if (report.Problems() > 0)
    err << "isamtool export: " << name << " has problems; isamtool check lists them\n";
  // One reason is enough to end with kExitProblems, though the output is already in place by now.
  for (const std::string& why : unsettled)
    err << "isamtool export: " << why << "; the export may lack records or hold old ones\n";
  if (writer->Inexact() > 0)
    err << "isamtool export: " << writer->Inexact()
        << (writer->Inexact() == 1 ? " value does" : " values do")
        << " not load back from the list as stored\n";
  return unsettled.empty() && writer->Inexact() == 0 ? kExitDone : kExitProblems;
}

}  // namespace isamtool
