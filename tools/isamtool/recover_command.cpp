// The salvage of a data file that cannot be trusted: every slot is read at
// the record length of the kind, whatever the header says, and kept when
// its bytes are a record of that kind. The free slots are the header's
// free chain when it holds (each link inside the file, no cycle, as many
// as the header counts); when it does not, a slot is free when the links
// from it lead, slot by slot, to the end of a chain, so that a damaged
// header loses no free slot.
#include <fstream>
#include <iterator>
#include <sstream>

#include "isam/files/isam_files.h"
#include "platform/dos_file.h"
#include "tools/isamtool/dia_state.h"
#include "tools/isamtool/export_options.h"
#include "tools/isamtool/export_target.h"
#include "tools/isamtool/export_writer.h"
#include "tools/isamtool/list_carry.h"
#include "tools/isamtool/record_plausible.h"
#include "tools/isamtool/report.h"
#include "tools/isamtool/salvage_commands.h"

namespace isamtool {
namespace {

struct Slots {
  std::vector<uint8_t> bytes;
  int64_t length = 0;
  int32_t count = 0;  // whole slots after the header slot
  bool cut = false;   // the file ends inside one more slot

  int32_t Status(int32_t n) const { return isam_files::GetInt32(&bytes[n * length]); }
  std::vector<uint8_t> Slot(int32_t n) const {
    auto from = bytes.begin() + n * length;
    return {from, from + length};
  }
};

bool ReadSlots(const std::string& path, int64_t length, Slots& s) {
  std::ifstream in(platform::HostPath(path), std::ios::binary);
  if (!in) return false;
  s.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  s.length = length;
  int64_t whole = static_cast<int64_t>(s.bytes.size()) / length;
  s.count = static_cast<int32_t>(whole > 0 ? whole - 1 : 0);
  s.cut = whole > 0 && static_cast<int64_t>(s.bytes.size()) % length != 0;
  return !in.bad();
}

// The header's chain by slot; false when it does not hold.
bool HeaderChain(const Slots& s, std::vector<bool>& free) {
  free.assign(static_cast<size_t>(s.count) + 1, false);
  if (s.bytes.size() < isam_files::kDataHeaderSize ||
      isam_files::GetInt32(&s.bytes[isam_files::kHeaderRecordLength]) != s.length)
    return false;
  int32_t walked = 0;
  for (int32_t n = isam_files::GetInt32(&s.bytes[isam_files::kHeaderFirstFree]);
       n != isam_files::kNoFree; n = s.Status(n), ++walked) {
    if (n < 1 || n > s.count || free[n]) return false;
    free[n] = true;
  }
  return walked == isam_files::GetInt32(&s.bytes[isam_files::kHeaderFreeCount]);
}

// By slot: true when its links reach the end of a chain through slots
// that are links themselves, without a cycle.
std::vector<bool> LinkedSlots(const Slots& s) {
  enum State : uint8_t { kUnknown, kWalking, kFree, kNotFree };
  std::vector<uint8_t> state(static_cast<size_t>(s.count) + 1, kUnknown);
  for (int32_t start = 1; start <= s.count; ++start) {
    std::vector<int32_t> path;
    int32_t n = start;
    uint8_t end = kNotFree;
    for (;;) {
      if (n == isam_files::kNoFree) {
        end = kFree;
        break;
      }
      if (n < 1 || n > s.count || state[n] == kWalking || s.Status(n) == 0) break;
      if (state[n] != kUnknown) {
        end = state[n];
        break;
      }
      state[n] = kWalking;
      path.push_back(n);
      n = s.Status(n);
    }
    for (int32_t p : path) state[p] = end;
  }
  std::vector<bool> free(state.size());
  for (size_t i = 1; i < state.size(); ++i) free[i] = state[i] == kFree;
  return free;
}

int Failed(const std::string& error, std::ostream& err) {
  err << "isamtool recover: " << error << '\n';
  return kExitCannotRun;
}

// The file read: the saved file when asked, or when it is all there is.
std::string SourceFile(const RecoverOptions& o, const FileNames& names, std::ostream& err) {
  if (o.saved) return names.saved;
  if (!isam_files::FileExists(names.data) && isam_files::FileExists(names.saved)) {
    err << "isamtool recover: " << ShortName(names.data) << " is missing; reading "
        << ShortName(names.saved) << ", the data file a cut rebuild saved\n";
    return names.saved;
  }
  if (isam_files::FileExists(names.saved))
    err << "isamtool recover: " << ShortName(names.saved)
        << " is there, left by a rebuild that was cut; its records may be missing from "
        << ShortName(names.data) << " (isamtool recover --saved reads it)\n";
  return names.data;
}

// A header that names the other kind's record length: the wrong database.
bool OtherKind(const Slots& s, RecordKind kind) {
  if (s.bytes.size() < isam_files::kDataHeaderSize) return false;
  int32_t length = isam_files::GetInt32(&s.bytes[isam_files::kHeaderRecordLength]);
  RecordKind other = kind == RecordKind::kCallers ? RecordKind::kMessages : RecordKind::kCallers;
  return length == RecordLengthOf(other);
}

struct Tally {
  int32_t kept = 0, free = 0, rejected = 0;
  int64_t inexact = 0;  // values of kept records that the list changes
};

Tally WriteKept(const Slots& s, RecordKind kind, const std::string& file, ExportWriter& writer,
                std::ostream& err) {
  Tally t;
  std::vector<bool> free;
  if (!HeaderChain(s, free)) {
    free = LinkedSlots(s);
    err << "isamtool recover: " << file
        << ": the header's free chain does not hold; free are the slots whose links end a "
           "chain\n";
  }
  for (int32_t n = 1; n <= s.count; ++n) {
    std::vector<uint8_t> slot = s.Slot(n);
    std::string why = free[n] ? "" : WhyNotARecord(kind, slot);
    if (free[n]) {
      ++t.free;
    } else if (why.empty()) {
      ++t.kept;
      for (const std::string& tag : TagsTheListChanges(kind, slot)) {
        ++t.inexact;
        err << "isamtool recover: " << file << " slot " << n << " " << tag
            << ": the list cannot carry its value as it is stored\n";
      }
      writer.Record(n, slot);
    } else {
      ++t.rejected;
      err << "isamtool recover: " << file << " slot " << n << ": " << why << '\n';
    }
  }
  if (s.cut) {
    ++t.rejected;
    err << "isamtool recover: " << file << " slot " << s.count + 1 << ": the file ends inside it\n";
  }
  return t;
}

}  // namespace

int RunRecover(const RecoverOptions& o, ReadLock& lock, std::ostream& out, std::ostream& err) {
  std::string error;
  if (!NameKeptByEngine(o.name, error)) return Failed(error, err);
  FileNames names = NamesOf(o.name);
  std::string source = SourceFile(o, names, err), file = ShortName(source);
  if (!isam_files::FileExists(source)) return Failed(file + " is missing", err);
  int keys = static_cast<int>(KeyShapesOf(o.kind).size());
  if (lock.Shared() && !lock.Take(names.data, names.dia, keys, error)) return Failed(error, err);
  if (ReadDiaState(names.dia, keys).kind == DiaKind::kJournal)
    err << "isamtool recover: " << ShortName(names.dia)
        << " holds an unfinished journal: the data file may hold changes never completed\n";
  Slots slots;
  if (!ReadSlots(source, RecordLengthOf(o.kind), slots))
    return Failed(file + " cannot be read", err);
  if (OtherKind(slots, o.kind))
    return Failed(file + " holds records of another kind, not " + KindName(o.kind), err);
  ExportTarget target;
  if (!target.Prepare(o.output, names, !o.force, error)) return Failed(error, err);
  std::ostringstream named;                // the values the list changes are named here, by slot
  const FieldSelection allFields(o.kind);  // outlives the writer, as writers keep it
  std::unique_ptr<ExportWriter> writer = MakeExportWriter(
      ExportFormat::kLst, allFields, ExportOptions{}, target.WritePath(), named, error);
  if (!writer) return Failed(error, err);
  Tally t = WriteKept(slots, o.kind, file, *writer, err);
  if (!writer->Finish(error) || !target.Commit(error)) return Failed(error, err);
  std::ostream& summary = IsStandardOutput(o.output) ? err : out;
  summary << file << ": " << slots.count + (slots.cut ? 1 : 0) << " slots read, " << t.kept
          << " records kept, " << t.free << " free, " << t.rejected << " rejected\n";
  return t.rejected == 0 && t.inexact == 0 ? kExitDone : kExitProblems;
}

}  // namespace isamtool
