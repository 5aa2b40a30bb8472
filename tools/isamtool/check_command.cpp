/*
 * Checks a fileblock and prints a verdict. The files are opened with the caller's lock and walked
 * once; the lines reported on the way pass through the MendWatch to `out`, and what the watch
 * noted then picks the mending advice printed after the problem count.
 */
#include "tools/isamtool/check_mend.h"
#include "tools/isamtool/commands.h"
#include "tools/isamtool/fileblock_pass.h"

namespace isamtool {

int RunCheck(const std::string& name, RecordKind forced, ReadLock& lock, std::ostream& out,
             std::ostream& err) {
  FileblockPass pass;
  std::string error;
  if (!OpenBothFiles(name, lock, pass.files, error)) {
    err << "isamtool check: " << error << '\n';
    return kExitCannotRun;
  }
  // Declared before `report`, whose sink points back into this object: the watch has to outlive
  // it.
  MendWatch watch(name, [&out](const std::string& line) { out << line << '\n'; });
  Report report(watch.Sink());
  WalkFileblock(pass, forced, true, report);
  out << name << ": ";
  if (report.Problems() == 0) {
    out << "sound, " << pass.data.live << " live records of " << KindName(pass.kind) << ", "
        << pass.files.Data().keyCount << (pass.files.Data().keyCount == 1 ? " key\n" : " keys\n");
    return kExitDone;
  }
  out << report.Problems() << (report.Problems() == 1 ? " problem" : " problems") << " found\n";
  out << MendingLine(name, pass.kind, watch.DataDamaged()) << '\n';
  return kExitProblems;
}

const char* DefaultName(RecordKind kind) {
  return kind == RecordKind::kMessages ? "MAILFIL" : "USRSFIL";
}

}  // namespace isamtool
