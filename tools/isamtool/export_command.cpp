/*
 * Exports the live records of one fileblock through the writer for the chosen format. Problems in
 * the fileblock do not fail the export: the records that can be read are written and a hint goes
 * to the error stream.
 */
#include "tools/isamtool/commands.h"
#include "tools/isamtool/fileblock_pass.h"

namespace isamtool {

int RunExport(RecordKind kind, const std::string& name, ExportFormat format,
              const std::string& output, ReadLock& lock, std::ostream& err) {
  FileblockPass pass;
  std::string error;
  if (!OpenFileblock(name, lock, pass.files, error)) {
    err << "isamtool export: " << error << '\n';
    return kExitCannotRun;
  }
  // Checked before the writer is made, so a fileblock of the wrong record length creates no
  // output.
  if (pass.files.Data().recordLength != RecordLengthOf(kind)) {
    err << "isamtool export: " << name << " holds records of " << pass.files.Data().recordLength
        << " bytes, not " << KindName(kind) << " (" << RecordLengthOf(kind) << " bytes)\n";
    return kExitCannotRun;
  }
  std::unique_ptr<ExportWriter> writer = MakeExportWriter(format, kind, output, error);
  if (!writer) {
    err << "isamtool export: " << error << '\n';
    return kExitCannotRun;
  }
  Report report;
  pass.data = CheckDataFile(pass.files, report);
  ForEachLiveRecord(
      pass.files, pass.data, report,
      [&](int32_t n, const std::vector<uint8_t>& bytes) { writer->Record(n, bytes); });
  // Record returns nothing, so write errors come out here. Finish is needed even when no record
  // was live.
  if (!writer->Finish(error)) {
    err << "isamtool export: " << error << '\n';
    return kExitCannotRun;
  }
  if (report.Problems() > 0)
    err << "isamtool export: " << name << " has problems; isamtool check lists them\n";
  return kExitDone;
}

}  // namespace isamtool
