/*
 * Turns a check's problem lines into the command to run next. MendWatch listens while the lines
 * pass through and remembers whether one blames the data file; MendingLine takes that answer and
 * picks repair or recover.
 */
#include "tools/isamtool/check_mend.h"

#include "tools/isamtool/fileblock_files.h"
#include "tools/isamtool/repair_command.h"

namespace isamtool {
namespace {

// A `text` shorter than `start` compares unequal and gives false.
bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// The rebuild reads the data file record by record and keeps every live
// one; it clears the in-use marker with the rest.
const char kInUseMarkerSet[] = ": in-use marker is 1:";

}  // namespace

MendWatch::MendWatch(const std::string& name, Report::Sink sink)
    : dataFile_(ShortName(NamesOf(name).data)), sink_(std::move(sink)) {}

Report::Sink MendWatch::Sink() {
  return [this](const std::string& line) {
    // For a data file X.DAT, "X.DAT: ..." and "X.DAT record 5 ..." count as damage, while "X.DAT:
    // in-use marker is 1:..." does not. Once set, the flag stays set.
    if ((StartsWith(line, dataFile_ + ":") || StartsWith(line, dataFile_ + " record ")) &&
        !StartsWith(line, dataFile_ + kInUseMarkerSet))
      dataDamaged_ = true;
    if (sink_) sink_(line);
  };
}

std::string MendingLine(const std::string& name, RecordKind kind, bool dataDamaged) {
  std::string unused;
  // A second attempt at the kind; if it stays unknown, the command shows both choices.
  if (kind == RecordKind::kUnknown) kind = KindToRebuild(name, RecordKind::kUnknown, unused);
  if (!dataDamaged) {
    const char* forced = kind == RecordKind::kUnknown ? " --callers|--messages" : "";
    return name + ": to mend: isamtool repair" + forced + " " + name;
  }
  const bool callers = kind == RecordKind::kCallers;
  const char* list = callers ? "CALLERS.LST" : "MESSAGES.LST";
  const std::string kindWord = kind == RecordKind::kUnknown ? "callers|messages" : KindName(kind);
  return name + ": the data file itself is damaged; to mend: isamtool recover " + kindWord + " " +
         name + " --output " + list + ", then load " + list + " into a new database with " +
         (callers ? "rostload" : "postload");
}

}  // namespace isamtool
