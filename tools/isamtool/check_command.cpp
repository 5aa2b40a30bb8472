#include "tools/isamtool/commands.h"
#include "tools/isamtool/inspection.h"

namespace isamtool {

int RunCheck(const std::string& name, RecordKind forced, ReadLock& lock, std::ostream& out,
             std::ostream& err) {
  Inspection in;
  std::string error;
  if (!OpenFileblock(name, lock, in.files, error)) {
    err << "isamtool check: " << error << '\n';
    return kExitCannotRun;
  }
  Report report([&out](const std::string& line) { out << line << '\n'; });
  Inspect(in, forced, true, report);
  out << name << ": ";
  if (report.Problems() == 0) {
    out << "sound, " << in.data.live << " live records of " << KindName(in.kind) << ", "
        << in.files.Data().keyCount << (in.files.Data().keyCount == 1 ? " key\n" : " keys\n");
    return kExitDone;
  }
  out << report.Problems() << (report.Problems() == 1 ? " problem" : " problems") << " found\n";
  return kExitProblems;
}

const char* DefaultName(RecordKind kind) {
  return kind == RecordKind::kMessages ? "MAILFIL" : "USRSFIL";
}

}  // namespace isamtool
