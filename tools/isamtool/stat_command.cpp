#include <iomanip>
#include <nlohmann/json.hpp>

#include "tools/isamtool/commands.h"
#include "tools/isamtool/fileblock_pass.h"
#include "tools/isamtool/stat_figures.h"

namespace isamtool {
namespace {

struct KeyFigures {
  int k;
  int length, duplicates;
  int64_t entries, depth, pages, freePages;
};

std::vector<KeyFigures> Figures(const FileblockPass& pass) {
  std::vector<KeyFigures> figures;
  for (size_t i = 0; i < pass.files.Keys().size(); ++i) {
    const KeyHeader& h = pass.files.Keys()[i];
    KeyFigures f{static_cast<int>(i + 1), h.keyLength, h.duplicates, h.entries, 0, 0, h.freeCount};
    if (i < pass.keys.size()) {
      f.depth = pass.keys[i].depth;
      f.pages = pass.keys[i].treePages;
    }
    figures.push_back(f);
  }
  return figures;
}

void PrintJson(const std::string& name, const FileblockPass& pass, std::ostream& out) {
  const DataHeader& h = pass.files.Data();
  nlohmann::ordered_json j;
  j["fileblock"] = name;
  j["records"] = KindName(pass.kind);
  j["record_length"] = h.recordLength;
  j["allocated"] = h.allocated;
  j["live"] = int64_t{h.allocated} - h.freeCount;
  j["free"] = h.freeCount;
  j["in_use"] = h.inUse != 0;
  j["dia"] = DiaKindName(pass.dia.kind);
  j["locked_elsewhere"] = pass.dia.lockedElsewhere;
  j["keys"] = nlohmann::ordered_json::array();
  for (const KeyFigures& f : Figures(pass)) {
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

void PrintText(const std::string& name, const FileblockPass& pass, std::ostream& out) {
  const DataHeader& h = pass.files.Data();
  out << "fileblock      " << name << " (" << KindName(pass.kind) << ")\n"
      << "record length  " << h.recordLength << '\n'
      << "allocated      " << h.allocated << '\n'
      << "live           " << int64_t{h.allocated} - h.freeCount << '\n'
      << "free           " << h.freeCount << '\n'
      << "in use         " << int{h.inUse} << '\n'
      << "DIA file       " << DiaKindName(pass.dia.kind)
      << (pass.dia.lockedElsewhere ? ", another station is working on the fileblock" : "") << '\n'
      << "key  length  duplicates  entries  depth  pages  free pages\n";
  for (const KeyFigures& f : Figures(pass)) {
    out << std::setw(3) << f.k << std::setw(8) << f.length << std::setw(12)
        << (f.duplicates ? "yes" : "no") << std::setw(9) << f.entries << std::setw(7) << f.depth
        << std::setw(7) << f.pages << std::setw(12) << f.freePages << '\n';
  }
}

}  // namespace

int RunStat(const std::string& name, bool json, ReadLock& lock, std::ostream& out,
            std::ostream& err) {
  FileblockPass pass;
  std::string error;
  if (!OpenFileblock(name, lock, pass.files, error)) {
    err << "isamtool stat: " << error << '\n';
    return kExitCannotRun;
  }
  Report report;
  GatherStatFigures(pass, report);
  if (json)
    PrintJson(name, pass, out);
  else
    PrintText(name, pass, out);
  if (report.Problems() > 0)
    err << "isamtool stat: " << name << " has problems; isamtool check lists them\n";
  return kExitDone;
}

}  // namespace isamtool
