/*
 * Gathers the state of one fileblock into an Inspection and reports what does not agree. Inspect
 * expects files already opened through OpenFileblock. It looks at the DIA file, the data file and
 * the index file, settles the record kind, and walks the keys when their headers are complete. If
 * the kind is usable, the tree entries are finally compared with keys computed from the live
 * records.
 */
#include "tools/isamtool/inspection.h"

#include "isam/dos_layer.h"
#include "tools/isamtool/record_keys_check.h"

namespace isamtool {
namespace {

// A forced kind must have the record length of its records; its key
// definitions are reported where they differ.
bool KindFits(const Inspection& in, RecordKind kind, Report& report) {
  const std::string where = ShortName(in.files.Names().data);
  // A wrong record length ends the test at once: keys cut from records of another length would
  // mean nothing.
  if (in.files.Data().recordLength != RecordLengthOf(kind)) {
    report.Problem(where, "record length " + std::to_string(in.files.Data().recordLength) +
                              " is not the " + std::to_string(RecordLengthOf(kind)) + " of " +
                              KindName(kind));
    return false;
  }
  std::vector<KeyShape> shapes = KeyShapesOf(kind);
  if (in.files.Keys().size() != shapes.size()) {
    report.Problem(where, std::to_string(in.files.Keys().size()) + " keys, " + KindName(kind) +
                              " have " + std::to_string(shapes.size()));
    return false;
  }
  // A differing definition does not end the loop, so one run names each key that differs.
  bool fits = true;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const KeyHeader& key = in.files.Keys()[i];
    if (key.keyLength == shapes[i].length && key.duplicates == shapes[i].duplicates) continue;
    report.Problem(ShortName(in.files.Names().index) + " key " + std::to_string(i + 1),
                   "defined as length " + std::to_string(key.keyLength) + ", duplicates " +
                       std::to_string(key.duplicates) + "; " + KindName(kind) + " have " +
                       std::to_string(shapes[i].length) + ", " +
                       std::to_string(shapes[i].duplicates));
    fits = false;
  }
  return fits;
}

// The expected lists are sized from in.keys, which is filled after HeadersComplete has held, so
// Keys() has a header for each index used here.
void CheckRecordsAgainstKeys(Inspection& in, Report& report) {
  std::vector<ExpectedKey> expected(in.keys.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    expected[i].k = static_cast<int>(i + 1);
    expected[i].keyLength = in.files.Keys()[i].keyLength;
  }
  ForEachLiveRecord(in.files, in.data, report, [&](int32_t n, const std::vector<uint8_t>& bytes) {
    for (ExpectedKey& e : expected) e.entries.emplace_back(n, KeyOf(in.kind, bytes, e.k));
  });
  for (ExpectedKey& e : expected) {
    KeyFacts& facts = in.keys[e.k - 1];
    if (!facts.walked) continue;
    std::string where = ShortName(in.files.Names().index) + " key " + std::to_string(e.k);
    CompareKeyEntries(where, e, facts.entries, report);
    // The entries have served their purpose once compared; the counts in the same facts stay for
    // the caller.
    facts.entries.clear();
  }
}

}  // namespace

bool OpenFileblock(const std::string& name, ReadLock& lock, FileblockFiles& files,
                   std::string& error) {
  // The lock is taken between two openings: the first supplies the DIA name and key count that
  // Take asks for, the second reads the headers again under the lock. A failure of either opening
  // or of Take returns false.
  if (lock.Shared()) {
    FileblockFiles probe;
    if (!probe.Open(name, error)) return false;
    if (!lock.Take(probe.Names().dia, probe.Data().keyCount, error)) return false;
  }
  return files.Open(name, error);
}

void ReportDia(const Inspection& in, Report& report) {
  const std::string dia = ShortName(in.files.Names().dia);
  if (in.dia.kind == DiaKind::kStationTable)
    report.Note(dia + " holds a station table: stations share this fileblock");
  if (in.dia.kind == DiaKind::kJournal)
    report.Problem(dia, "holds an unfinished journal of " + std::to_string(in.dia.size) +
                            " bytes (not replayed here; the engine replays it at its next open)");
  // The rebuild renames the data file to the saved one and copies the
  // records back: until it ends, the data file may lack records.
  if (isam::FileExists(in.files.Names().saved))
    report.Problem(ShortName(in.files.Names().saved),
                   "a rebuild was interrupted or is running: the data file may lack records "
                   "(the next import completes the rebuild)");
  // This is a note and not a problem, because work by another station does not mean that the files
  // are damaged.
  if (in.dia.lockedElsewhere)
    report.Note("another station is working on the fileblock now; what is read may change");
}

void Inspect(Inspection& in, RecordKind forced, bool records, Report& report) {
  in.dia = ReadDiaState(in.files.Names().dia, in.files.Data().keyCount);
  ReportDia(in, report);
  in.data = CheckDataFile(in.files, report);
  CheckIndexFile(in.files, report);
  in.kind = forced != RecordKind::kUnknown ? forced : RecognisedKind(in.files);
  // The order of the tests matters: KindFits writes to the report, so it must not run when no
  // records are wanted or when the kind was recognised and not forced.
  bool compare = records && in.kind != RecordKind::kUnknown &&
                 (forced == RecordKind::kUnknown || KindFits(in, forced, report));
  if (HeadersComplete(in.files)) {
    // Passing compare as the collect flag keeps the entries in memory just for a run that will use
    // them.
    for (int k = 1; k <= in.files.Data().keyCount; ++k)
      in.keys.push_back(CheckKey(in.files, k, compare, report));
  }
  if (compare && !in.keys.empty()) {
    CheckRecordsAgainstKeys(in, report);
  } else if (records) {
    ForEachLiveRecord(in.files, in.data, report, [](int32_t, const std::vector<uint8_t>&) {});
  }
}

}  // namespace isamtool
