// What an import of a list would do, worked out without writing: each
// block is looked up by key 1 among the stored records, as the importer
// looks it up in the index, and replaces the record found or is added in
// the slot the engine would give it (the first of the free chain, else a
// new one at the end); the added records carry no keys until the final
// rebuild, so a later block of the same name is added again. The rebuild
// then walks the records in record order, key by key: a unique key seen
// before moves its record to the report file, a key too long for its
// index stops the rebuild.
#include <map>
#include <set>

#include "common/caller_list_reader.h"
#include "common/message_list_reader.h"
#include "isam/files/isam_files.h"
#include "text/text_ops.h"
#include "tools/isamtool/dry_run_values.h"
#include "tools/isamtool/export_writer.h"
#include "tools/isamtool/fileblock_pass.h"
#include "tools/isamtool/record_fields.h"
#include "tools/isamtool/salvage_commands.h"

namespace isamtool {
namespace {

using Bytes = std::vector<uint8_t>;

struct Stored {
  Bytes bytes;
  int32_t block = 0;  // 0: stored before the run
};

struct Plan {
  std::map<int32_t, Stored> records;     // by record number, as the rebuild reads them
  std::map<std::string, int32_t> byKey;  // key 1 of the records stored before the run
  std::vector<int32_t> freeSlots;        // in the order of the free chain
  size_t freeUsed = 0;
  int32_t allocated = 0;
  int64_t added = 0, replaced = 0, unfit = 0, repeats = 0, tooLong = 0;
};

std::vector<int32_t> FreeChain(const FileblockFiles& files) {
  std::vector<int32_t> chain;
  std::set<int32_t> seen;
  const DataHeader& h = files.Data();
  for (int32_t n = h.firstFree; n != isam_files::kNoFree && n >= 1 && n <= h.allocated;) {
    uint8_t link[4];
    if (!seen.insert(n).second || !files.ReadData(int64_t{n} * h.recordLength, link, sizeof link))
      break;
    chain.push_back(n);
    n = isam_files::GetInt32(link);
  }
  return chain;
}

// The stored records; false with `error` set when the fileblock is not one of the kind.
bool ReadStored(const DryRunOptions& o, ReadLock& lock, Plan& plan, std::ostream& out,
                std::string& error) {
  if (!isam_files::FileExists(NamesOf(o.name).data)) {
    out << o.name << " does not exist: the importer would create it\n";
    return true;
  }
  FileblockPass pass;
  if (!OpenFileblock(o.name, lock, pass.files, error)) return false;
  if (pass.files.Data().recordLength != RecordLengthOf(o.kind)) {
    error = o.name + " does not hold " + KindName(o.kind) + ": the importer would refuse it";
    return false;
  }
  if (isam_files::FileExists(pass.files.Names().saved) ||
      pass.files.Data().inUse == isam_files::kInUse)
    out << o.name << " must be rebuilt first: the importer would do so before the list\n";
  Report report;
  pass.data = CheckDataFile(pass.files, report);
  ForEachLiveRecord(pass.files, pass.data, report, [&](int32_t n, const Bytes& bytes) {
    plan.records[n] = {bytes, 0};
    plan.byKey.emplace(KeyOf(o.kind, bytes, 1), n);
  });
  plan.freeSlots = FreeChain(pass.files);
  plan.allocated = pass.files.Data().allocated;
  return true;
}

std::string Label(RecordKind kind, const Bytes& bytes) {
  std::string key = KeyOf(kind, bytes, 1);
  return kind == RecordKind::kCallers ? "\"" + PcToUtf8(ValuesOf(kind, bytes)[0].text) + "\""
                                      : "message " + TrimBlanks(key);
}

void StoreBlock(RecordKind kind, Plan& plan, const Bytes& bytes, int32_t block, std::ostream& out) {
  auto found = plan.byKey.find(KeyOf(kind, bytes, 1));
  out << "block " << block << " " << Label(kind, bytes) << ": ";
  if (found != plan.byKey.end()) {
    out << "replaces record " << found->second << " "
        << Label(kind, plan.records[found->second].bytes) << '\n';
    plan.records[found->second] = {bytes, block};
    ++plan.replaced;
    return;
  }
  int32_t n =
      plan.freeUsed < plan.freeSlots.size() ? plan.freeSlots[plan.freeUsed++] : ++plan.allocated;
  out << "added as record " << n << '\n';
  plan.records[n] = {bytes, block};
  ++plan.added;
}

std::string Whose(const Stored& s, int32_t n) {
  return "record " + std::to_string(n) +
         (s.block > 0 ? " (block " + std::to_string(s.block) + ")" : " (stored before)");
}

// The final rebuild, key by key over the records left by the keys before.
void Rebuild(RecordKind kind, const std::string& report, Plan& plan, std::ostream& out) {
  std::vector<KeyShape> shapes = KeyShapesOf(kind);
  for (size_t k = 1; k <= shapes.size(); ++k) {
    std::map<std::string, int32_t> seen;
    for (auto it = plan.records.begin(); it != plan.records.end();) {
      std::string key = KeyOf(kind, it->second.bytes, static_cast<int>(k));
      if (key.size() > shapes[k - 1].length) {
        ++plan.tooLong;
        out << "rebuild: " << Whose(it->second, it->first) << ": key " << k << " \"" << key
            << "\" is longer than " << int{shapes[k - 1].length}
            << " characters; the final rebuild would stop with IsamErrorNum = " +
                   std::to_string(IsamErrKeyTooLong) + "\n";
        return;
      }
      auto [earlier, first] = seen.emplace(key, it->first);
      if (first || shapes[k - 1].duplicates) {
        ++it;
        continue;
      }
      ++plan.repeats;
      out << "rebuild: " << Whose(it->second, it->first) << " " << Label(kind, it->second.bytes)
          << " repeats key " << k << " of record " << earlier->second << ": moved to " << report
          << '\n';
      it = plan.records.erase(it);
    }
  }
}

}  // namespace

int RunDryRun(const DryRunOptions& o, ReadLock& lock, std::ostream& out, std::ostream& err) {
  std::string error;
  Plan plan;
  if (!NameKeptByEngine(o.name, error) || !ReadStored(o, lock, plan, out, error)) {
    err << "isamtool dry-run: " << error << '\n';
    return kExitCannotRun;
  }
  platform::TextFile list;
  if (list.OpenRead(o.list) != 0) {
    err << "isamtool dry-run: " << o.list << " cannot be read: the importer would stop\n";
    return kExitCannotRun;
  }
  std::vector<ListBlockValues> raw = ReadBlockValues(o.list, o.kind);
  auto block = [&](const Bytes& bytes, int32_t n) {
    StoreBlock(o.kind, plan, bytes, n, out);
    if (static_cast<size_t>(n) <= raw.size())
      plan.unfit += ReportUnfitValues(o.kind, raw[n - 1], bytes, n, out) ? 1 : 0;
  };
  if (o.kind == RecordKind::kCallers)
    ReadCallerList(list, [&](CallerRec& rec, int32_t n) { block(RecordBytes(rec), n); });
  else
    ReadMessageList(
        list, [&](MessageRec& rec, const std::string&, int32_t n) { block(RecordBytes(rec), n); });
  Rebuild(o.kind, ShortName(o.name) + "." + isam_files::kReportExtension, plan, out);
  out << "dry run of " << o.list << " into " << o.name << ": " << plan.added + plan.replaced
      << " blocks, " << plan.added << " added, " << plan.replaced << " replacing, " << plan.unfit
      << " with values the record cannot hold, " << plan.repeats << " to the report file, "
      << plan.tooLong << " stopping the rebuild; nothing written\n";
  return kExitDone;
}

}  // namespace isamtool
