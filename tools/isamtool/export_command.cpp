#include "tools/isamtool/commands.h"
#include "tools/isamtool/inspection.h"

namespace isamtool {

int RunExport(RecordKind kind, const std::string& name, ExportFormat format,
              const std::string& output, ReadLock& lock, std::ostream& err) {
  Inspection in;
  std::string error;
  if (!OpenFileblock(name, lock, in.files, error)) {
    err << "isamtool export: " << error << '\n';
    return kExitCannotRun;
  }
  if (in.files.Data().recordLength != RecordLengthOf(kind)) {
    err << "isamtool export: " << name << " holds records of " << in.files.Data().recordLength
        << " bytes, not " << KindName(kind) << " (" << RecordLengthOf(kind) << " bytes)\n";
    return kExitCannotRun;
  }
  std::unique_ptr<ExportWriter> writer = MakeExportWriter(format, kind, output, error);
  if (!writer) {
    err << "isamtool export: " << error << '\n';
    return kExitCannotRun;
  }
  Report report;
  in.data = CheckDataFile(in.files, report);
  ForEachLiveRecord(in.files, in.data, report, [&](int32_t n, const std::vector<uint8_t>& bytes) {
    writer->Record(n, bytes);
  });
  if (!writer->Finish(error)) {
    err << "isamtool export: " << error << '\n';
    return kExitCannotRun;
  }
  if (report.Problems() > 0)
    err << "isamtool export: " << name << " has problems; isamtool check lists them\n";
  return kExitDone;
}

}  // namespace isamtool
