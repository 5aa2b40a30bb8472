#include <iomanip>
#include <nlohmann/json.hpp>

#include "tools/isamtool/commands.h"
#include "tools/isamtool/inspection.h"

namespace isamtool {
namespace {

struct KeyFigures {
  int k;
  int length, duplicates;
  int64_t entries, depth, pages, freePages;
};

std::vector<KeyFigures> Figures(const Inspection& in) {
  std::vector<KeyFigures> figures;
  for (size_t i = 0; i < in.files.Keys().size(); ++i) {
    const KeyHeader& h = in.files.Keys()[i];
    KeyFigures f{static_cast<int>(i + 1), h.keyLength, h.duplicates, h.entries, 0, 0, h.freeCount};
    if (i < in.keys.size()) {
      f.depth = in.keys[i].depth;
      f.pages = in.keys[i].treePages;
    }
    figures.push_back(f);
  }
  return figures;
}

void PrintJson(const std::string& name, const Inspection& in, std::ostream& out) {
  const DataHeader& h = in.files.Data();
  nlohmann::ordered_json j;
  j["fileblock"] = name;
  j["records"] = KindName(in.kind);
  j["record_length"] = h.recordLength;
  j["allocated"] = h.allocated;
  j["live"] = int64_t{h.allocated} - h.freeCount;
  j["free"] = h.freeCount;
  j["in_use"] = h.inUse != 0;
  j["dia"] = DiaKindName(in.dia.kind);
  j["locked_elsewhere"] = in.dia.lockedElsewhere;
  j["keys"] = nlohmann::ordered_json::array();
  for (const KeyFigures& f : Figures(in)) {
    j["keys"].push_back({{"key", f.k},
                         {"length", f.length},
                         {"duplicates", f.duplicates != 0},
                         {"entries", f.entries},
                         {"depth", f.depth},
                         {"pages", f.pages},
                         {"free_pages", f.freePages}});
  }
  out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void PrintText(const std::string& name, const Inspection& in, std::ostream& out) {
  const DataHeader& h = in.files.Data();
  out << "fileblock      " << name << " (" << KindName(in.kind) << ")\n"
      << "record length  " << h.recordLength << '\n'
      << "allocated      " << h.allocated << '\n'
      << "live           " << int64_t{h.allocated} - h.freeCount << '\n'
      << "free           " << h.freeCount << '\n'
      << "in use         " << int{h.inUse} << '\n'
      << "DIA file       " << DiaKindName(in.dia.kind)
      << (in.dia.lockedElsewhere ? ", another station is working on the fileblock" : "") << '\n'
      << "key  length  duplicates  entries  depth  pages  free pages\n";
  for (const KeyFigures& f : Figures(in)) {
    out << std::setw(3) << f.k << std::setw(8) << f.length << std::setw(12)
        << (f.duplicates ? "yes" : "no") << std::setw(9) << f.entries << std::setw(7) << f.depth
        << std::setw(7) << f.pages << std::setw(12) << f.freePages << '\n';
  }
}

}  // namespace

int RunStat(const std::string& name, bool json, ReadLock& lock, std::ostream& out,
            std::ostream& err) {
  Inspection in;
  std::string error;
  if (!OpenFileblock(name, lock, in.files, error)) {
    err << "isamtool stat: " << error << '\n';
    return kExitCannotRun;
  }
  Report report;
  Inspect(in, RecordKind::kUnknown, false, report);
  if (json)
    PrintJson(name, in, out);
  else
    PrintText(name, in, out);
  if (report.Problems() > 0)
    err << "isamtool stat: " << name << " has problems; isamtool check lists them\n";
  return kExitDone;
}

}  // namespace isamtool
