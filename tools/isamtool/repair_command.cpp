/*
 * Rebuilds a damaged fileblock with the importers' own rebuild. RunRepair first has KindToRebuild
 * settle which database it is, then, unless a saved file is there, opens the fileblock once
 * through OpenAsImporter to learn whether the rebuild may start. BaseFor describes the database
 * for RebuildOnce, and Rebuilt opens the result again to count its records. A failure on the way
 * ends the run with a message on the error stream and its own exit code.
 */
#include "tools/isamtool/repair_command.h"

#include <cctype>
#include <fstream>

#include "common/caller_rec.h"
#include "common/message_rec.h"
#include "isam/files/isam_files.h"
#include "platform/dos_file.h"
#include "tools/importer/import_base.h"
#include "tools/importer/import_steps.h"
#include "tools/isamtool/commands.h"
#include "tools/isamtool/fileblock_files.h"
#include "tools/isamtool/report.h"

namespace isamtool {
namespace {

// The header's record length and key count, or false when the file is
// missing or shorter than a header of `atLeast` bytes.
bool ReadLayout(const std::string& path, int32_t atLeast, int32_t& length, int32_t& keys) {
  // Opening at the end makes tellg give the file size, which is compared with `atLeast` before the
  // seek back to the start.
  std::ifstream in(platform::HostPath(path), std::ios::binary | std::ios::ate);
  if (!in || in.tellg() < std::streamoff{atLeast}) return false;
  uint8_t h[isam_files::kDataHeaderSize] = {};
  if (!in.seekg(0).read(reinterpret_cast<char*>(h), sizeof h)) return false;
  length = isam_files::GetInt32(h + isam_files::kHeaderRecordLength);
  keys = h[isam_files::kHeaderKeyCount];
  return true;
}

RecordKind KindOfLayout(int32_t length, int32_t keys) {
  for (RecordKind kind : {RecordKind::kCallers, RecordKind::kMessages}) {
    // Both values must match: the right record length with another key count is still kUnknown.
    if (length == RecordLengthOf(kind) && keys == static_cast<int32_t>(KeyShapesOf(kind).size()))
      return kind;
  }
  return RecordKind::kUnknown;
}

RecordKind KindOfName(const std::string& name) {
  // Only the part before a ';' counts, so "A;B" is judged as "A". Without a ';', find returns npos
  // and substr takes the whole name.
  std::string base = ShortName(name.substr(0, name.find(';')));
  // toupper is undefined for negative values other than EOF, so a character above 127 has to pass
  // through unsigned char first.
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (base == DefaultName(RecordKind::kCallers)) return RecordKind::kCallers;
  if (base == DefaultName(RecordKind::kMessages)) return RecordKind::kMessages;
  return RecordKind::kUnknown;
}

// The importers' key builders: the record's keys by the common record code.
std::string CallerKeyOf(const void* record, int16_t keyNumber) {
  // The cast holds because BaseFor picks the key builder and the record length by the same kind.
  return CallerKey(*static_cast<const CallerRec*>(record), keyNumber);
}
std::string MessageKeyOf(const void* record, int16_t keyNumber) {
  return MessageKey(*static_cast<const MessageRec*>(record), keyNumber);
}

// These tables live at namespace scope because BaseFor stores bare pointers to their data, which
// must stay valid for as long as the base is used.
const importer::KeyTable kCallerKeyDefs = importer::MakeKeyTable(CallerKeyDescs);
const importer::KeyTable kMessageKeyDefs = importer::MakeKeyTable(MessageKeyDescs);

// The database as the importers describe it, for the files of NAME; the
// rebuild shows no progress and asks nothing.
importer::ImportBase BaseFor(RecordKind kind, const std::string& name) {
  const bool callers = kind == RecordKind::kCallers;
  importer::ImportBase base{};
  // The base keeps pointers into `name`, so the string must outlive it unchanged; RunRepair uses
  // both within one call.
  base.openName = name.c_str();
  base.rebuildName = name.c_str();
  base.recordLength = callers ? CallerRecSize : MessageRecSize;
  base.keyCount = callers ? CallerKeyCount : MessageKeyCount;
  base.keyDefs = callers ? kCallerKeyDefs.data() : kMessageKeyDefs.data();
  base.keyBuilder = callers ? CallerKeyOf : MessageKeyOf;
  base.rebuildFailed =
      callers ? "Error rebuilding Caller database!" : "Error rebuilding Message database!";
  return base;
}

std::string ErrorNumber() {
  return "IsamErrorNum = " + std::to_string(IsamErrorNum);
}

// Only kReady lets the rebuild start. For kBusy the caller prints the message, while kRefused
// means that OpenAsImporter has printed its own.
enum class Opened { kReady, kBusy, kRefused };

// The importers' open before their rebuild: it replays a journal an
// unfinished operation left, and a fileblock that must be rebuilt, or
// whose index is missing, is what the repair is for.
Opened OpenAsImporter(const std::string& name, RecordKind kind, bool shared, std::ostream& err) {
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, name, false, false, shared, shared);
  if (!IsamSucceeded) {
    // An engine error other than the ones tested here and below refuses the repair, so the rebuild
    // does not start on a fileblock in a state it was not meant for.
    if (IsamErrorNum == IsamErrInUseElsewhere) return Opened::kBusy;
    if (IsamErrorNum == IsamErrMustRebuild || IsamErrorNum == IsamErrFileNotFound)
      return Opened::kReady;
    err << "isamtool repair: " << name << ": BTOpenFileBlock failed, " << ErrorNumber() << '\n';
    if (IsamErrorNum == IsamErrRollbackFailed)
      err << "isamtool repair: " << ShortName(NamesOf(name).dia)
          << " holds a journal that cannot be replayed; if the data and index files are the "
             "ones it was written for, make them writable, else move it away, and run again\n";
    return Opened::kRefused;
  }
  int32_t length = 0;
  uint16_t keys = 0;
  BTFileBlockLayout(fb, length, keys);
  // Closed before the layout is judged, so that neither return leaves the fileblock open and the
  // rebuild does not meet this run's own open.
  BTCloseFileBlock(fb);
  // The kind may rest on the option or the name alone. When the fileblock opens without an error,
  // its layout must confirm that kind, so a layout of neither kind is refused here even with
  // --callers or --messages.
  if (KindOfLayout(length, keys) == kind) return Opened::kReady;
  err << "isamtool repair: " << name << " holds records of " << length << " bytes with " << keys
      << " keys, not " << KindName(kind) << "; nothing written\n";
  return Opened::kRefused;
}

int Busy(const std::string& name, std::ostream& err) {
  err << "isamtool repair: " << name
      << ": the database is in use elsewhere; nothing written, run again once it is free\n";
  return kExitCannotRun;
}

int Rebuilt(const std::string& name, RecordKind kind, bool completed, std::ostream& out) {
  FileblockFiles files;
  std::string error;
  // The rebuild has already succeeded by now, so a failed open costs only the counts, and the exit
  // code is still kExitDone.
  if (!files.Open(name, error)) {
    out << name << ": rebuilt\n";
    return kExitDone;
  }
  // The rebuild compacts the data file: every free record in it is one it
  // moved to the report file as a repeat.
  const DataHeader& h = files.Data();
  // With 120 slots allocated and 3 free, this reports 117 live records, and the next message
  // reports 3 moved.
  out << name << ": rebuilt" << (completed ? " from the saved file left by a rebuild" : "") << ", "
      << h.allocated - h.freeCount << " live records of " << KindName(kind) << ", " << h.keyCount
      << " keys\n";
  if (h.freeCount > 0)
    out << name << ": " << h.freeCount << (h.freeCount == 1 ? " record" : " records")
        << " moved to "
        << ShortName(isam_files::ForceExtension(NamesOf(name).data, isam_files::kReportExtension))
        << (h.freeCount == 1 ? ": it repeats" : ": each repeats")
        << " a unique key of a record before it\n";
  return kExitDone;
}

}  // namespace

// The header decides when its layout is known, and an option that contradicts it is an error. For
// an unknown layout the option is taken, then the file name. `error` is set whenever the result is
// kUnknown.
RecordKind KindToRebuild(const std::string& name, RecordKind forced, std::string& error) {
  const FileNames names = NamesOf(name);
  const bool saved = platform::DosFileExists(names.saved);
  // The kind is read from the same file that the rebuild will take its records from, and a saved
  // file goes before the data file.
  const std::string& read = saved ? names.saved : names.data;
  int32_t length = 0, keys = 0;
  if (!ReadLayout(read, isam_files::kDataHeaderSize, length, keys)) {
    error = read +
            (platform::DosFileExists(read) ? ": too short to hold a header" : ": not found") +
            "; there is nothing to rebuild from";
    return RecordKind::kUnknown;
  }
  RecordKind kind = KindOfLayout(length, keys);
  if (kind != RecordKind::kUnknown && forced != RecordKind::kUnknown && forced != kind) {
    error = read + " holds " + KindName(kind) + ", not " + KindName(forced);
    return RecordKind::kUnknown;
  }
  if (kind == RecordKind::kUnknown) kind = forced;
  if (kind == RecordKind::kUnknown) kind = KindOfName(name);
  if (kind == RecordKind::kUnknown)
    error = read + " holds records of " + std::to_string(length) +
            " bytes, neither callers nor messages; give --callers or --messages";
  int32_t unused = 0;
  // The header fills a whole record slot, so a file with enough bytes for the header fields may
  // still end inside that slot. The size can be tested only now, since it depends on the kind.
  if (kind != RecordKind::kUnknown && !ReadLayout(read, RecordLengthOf(kind), unused, unused)) {
    error = read + ": too short to hold the header of " + KindName(kind);
    kind = RecordKind::kUnknown;
  }
  return kind;
}

int RunRepair(const std::string& name, RecordKind forced, ReadLock& lock, std::ostream& out,
              std::ostream& err) {
  std::string error;
  RecordKind kind = RecordKind::kUnknown;
  // A refused name leaves kind at kUnknown, so the one test below serves both failures, with
  // `error` set by whichever step failed.
  if (NameKeptByEngine(name, error)) kind = KindToRebuild(name, forced, error);
  if (kind == RecordKind::kUnknown) {
    err << "isamtool repair: " << error << '\n';
    return kExitCannotRun;
  }
  const FileNames names = NamesOf(name);
  // A saved file holds the only complete copy of the records: the rebuild
  // takes it first, as the importers do, before anything opens the rest.
  const bool completed = platform::DosFileExists(names.saved);
  // With a saved file this step is skipped, so only RebuildOnce can then find the database busy.
  if (!completed) {
    Opened opened = OpenAsImporter(name, kind, lock.Shared(), err);
    if (opened == Opened::kBusy) return Busy(name, err);
    if (opened == Opened::kRefused) return kExitCannotRun;
  }
  const importer::ImportBase base = BaseFor(kind, name);
  importer::RebuildOutcome outcome = importer::RebuildOnce(base);
  // Busy is possible even after kReady: OpenAsImporter closed the fileblock again, and another
  // station may have opened it since.
  if (outcome == importer::RebuildOutcome::kBusy) return Busy(name, err);
  if (outcome == importer::RebuildOutcome::kRebuilt) return Rebuilt(name, kind, completed, out);
  err << "isamtool repair: " << name << ": " << base.rebuildFailed << " " << ErrorNumber() << '\n';
  // The advice is given only if a saved file is there after the failure, whether this rebuild left
  // it or an earlier one did.
  if (platform::DosFileExists(names.saved))
    err << "isamtool repair: " << ShortName(names.saved)
        << " keeps every record; run isamtool repair again once the cause is mended\n";
  return kExitRebuildFailed;
}

}  // namespace isamtool
