/*
 * Reads one fileblock through and reports what is wrong with it. The open calls fill the files of
 * a pass, under the read lock when it is shared; WalkFileblock needs them open and fills in the
 * rest: DIA state, data facts, kind, then the facts of each key. For a comparison, the walk of a
 * key also collects its entries in runs, and the records are then read again for each walked key
 * and matched against them.
 */
#include "tools/isamtool/fileblock_pass.h"

#include <memory>

#include "isam/files/isam_files.h"
#include "tools/isamtool/entry_runs.h"
#include "tools/isamtool/record_keys_check.h"

namespace isamtool {
namespace {

// A forced kind must have the record length of its records; its key
// definitions are reported where they differ.
bool KindFits(const FileblockPass& pass, RecordKind kind, Report& report) {
  const std::string where = ShortName(pass.files.Names().data);
  // A false result makes WalkFileblock leave out the comparison with the keys; the records are
  // still read.
  if (pass.files.Data().recordLength != RecordLengthOf(kind)) {
    report.Problem(where, "record length " + std::to_string(pass.files.Data().recordLength) +
                              " is not the " + std::to_string(RecordLengthOf(kind)) + " of " +
                              KindName(kind));
    return false;
  }
  std::vector<KeyShape> shapes = KeyShapesOf(kind);
  // The loop below indexes the file's keys by the kind's shapes, so the counts must agree first.
  if (pass.files.Keys().size() != shapes.size()) {
    report.Problem(where, std::to_string(pass.files.Keys().size()) + " keys, " + KindName(kind) +
                              " have " + std::to_string(shapes.size()));
    return false;
  }
  bool fits = true;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const KeyHeader& key = pass.files.Keys()[i];
    if (key.keyLength == shapes[i].length && key.duplicates == shapes[i].duplicates) continue;
    report.Problem(ShortName(pass.files.Names().index) + " key " + std::to_string(i + 1),
                   "defined as length " + std::to_string(key.keyLength) + ", duplicates " +
                       std::to_string(key.duplicates) + "; " + KindName(kind) + " have " +
                       std::to_string(shapes[i].length) + ", " +
                       std::to_string(shapes[i].duplicates));
    fits = false;
  }
  return fits;
}

// The records are read once to report what is wrong with them, then once
// for every key against its entries, read back in record order: the
// entries of all keys never have to be in memory at once.
void CheckRecordsAgainstKeys(FileblockPass& pass, std::vector<std::unique_ptr<EntryRuns>>& found,
                             Report& report) {
  ForEachLiveRecord(pass.files, pass.data, report, [](int32_t, const std::vector<uint8_t>&) {});
  for (size_t i = 0; i < found.size(); ++i) {
    // A key whose header stopped the walk has collected no entries to compare with.
    if (!pass.keys[i].walked) continue;
    // found, pass.keys and the file's keys count from 0, messages and KeyOf from 1: found[0]
    // belongs to key 1.
    const int k = static_cast<int>(i + 1);
    const std::string where = ShortName(pass.files.Names().index) + " key " + std::to_string(k);
    KeyComparison compare(where, pass.files.Keys()[i].keyLength, *found[i], report);
    const std::string label = "key " + std::to_string(k);
    ForEachLiveRecordAgain(pass.files, pass.data, label.c_str(),
                           [&](int32_t n, const std::vector<uint8_t>& bytes) {
                             compare.Record(n, KeyOf(pass.kind, bytes, k));
                           });
    compare.Finish();
    found[i].reset();
  }
}

}  // namespace

bool OpenFileblock(const std::string& name, ReadLock& lock, FileblockFiles& files,
                   std::string& error) {
  // Taking the lock needs the file names and the key count, which are known only once the files
  // are open. A probe is therefore opened first and dropped at the end of this block; the files
  // are then opened afresh under the lock, so that nothing read before it was held is used.
  if (lock.Shared()) {
    FileblockFiles probe;
    if (!probe.Open(name, error)) return false;
    if (!lock.Take(probe.Names().data, probe.Names().dia, probe.Data().keyCount, error))
      return false;
  }
  return files.Open(name, error);
}

bool OpenBothFiles(const std::string& name, ReadLock& lock, FileblockFiles& files,
                   std::string& error) {
  if (!OpenFileblock(name, lock, files, error)) return false;
  const int keys = files.Data().keyCount;
  // A data file without keys needs no index. A key count above kMaxKeys is let through as well,
  // and CheckIndexFile stays silent on it too.
  if (files.HasIndex() || keys == 0 || keys > isam_files::kMaxKeys) return true;
  error = files.Names().index +
          (isam_files::FileExists(files.Names().index) ? ": cannot be opened for reading"
                                                       : ": missing") +
          " (the data file names " + std::to_string(keys) + (keys == 1 ? " key)" : " keys)");
  return false;
}

void ReportDia(const FileblockPass& pass, Report& report) {
  const std::string dia = ShortName(pass.files.Names().dia);
  if (pass.dia.kind == DiaKind::kStationTable)
    report.Note(dia + " holds a station table: stations share this fileblock");
  if (pass.dia.kind == DiaKind::kJournal)
    report.Problem(dia, "holds an unfinished journal of " + std::to_string(pass.dia.size) +
                            " bytes (not replayed here; the engine replays it at its next open)");
  // The rebuild renames the data file to the saved one and copies the
  // records back: until it ends, the data file may lack records.
  if (isam_files::FileExists(pass.files.Names().saved))
    report.Problem(ShortName(pass.files.Names().saved),
                   "a rebuild was interrupted or is running: the data file may lack records "
                   "(the next import completes the rebuild)");
  if (pass.dia.lockedElsewhere)
    report.Note("another station is working on the fileblock now; what is read may change");
}

void WalkFileblock(FileblockPass& pass, RecordKind forced, bool records, Report& report) {
  pass.dia = ReadDiaState(pass.files.Names().dia, pass.files.Data().keyCount);
  ReportDia(pass, report);
  pass.data = CheckDataFile(pass.files, report);
  CheckIndexFile(pass.files, report);
  pass.kind = forced != RecordKind::kUnknown ? forced : RecognisedKind(pass.files);
  // KindFits stands last because it reports: it runs only for a forced kind, and only when records
  // are wanted.
  bool compare = records && pass.kind != RecordKind::kUnknown &&
                 (forced == RecordKind::kUnknown || KindFits(pass, forced, report));
  // Declared before the runs made from it, so that it is destroyed after them.
  RunSpace space(RunSpace::BytesFromEnvironment());
  std::vector<std::unique_ptr<EntryRuns>> found;
  // Without complete headers pass.keys stays empty, which also turns off the comparison below.
  if (HeadersComplete(pass.files)) {
    for (int k = 1; k <= pass.files.Data().keyCount; ++k) {
      // found grows in step with pass.keys, so that one index serves both.
      if (compare) found.push_back(std::make_unique<EntryRuns>(space));
      pass.keys.push_back(CheckKey(pass.files, k, compare ? found.back().get() : nullptr, report));
      if (compare) found.back()->Seal();
    }
  }
  if (!space.Trouble().empty())
    report.Note("the check's sorted runs stay in memory: " + space.Trouble());
  // CheckRecordsAgainstKeys makes the reporting read of the records itself; the other branch makes
  // it when there is no kind or no key to compare with. Either way it happens once.
  if (compare && !pass.keys.empty()) {
    CheckRecordsAgainstKeys(pass, found, report);
  } else if (records) {
    ForEachLiveRecord(pass.files, pass.data, report, [](int32_t, const std::vector<uint8_t>&) {});
  }
}

}  // namespace isamtool
