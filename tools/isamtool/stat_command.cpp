/*
 * Prints the figures of one fileblock, as text or as one line of JSON. RunStat opens both files,
 * walks them for the figures, probes the locks and then hands all of it to one of the two
 * printers, which share Figures for the rows of the keys. Problems met on the way are only counted
 * and pointed out on `err`; they change neither the output's form nor the exit code.
 */
#include <iomanip>
#include <nlohmann/json.hpp>

#include "isam/isam.h"
#include "tools/isamtool/commands.h"
#include "tools/isamtool/fileblock_pass.h"
#include "tools/isamtool/lock_probe.h"
#include "tools/isamtool/stat_figures.h"

namespace isamtool {
namespace {

// One row of the key table. Entries and free pages come from the key's header, depth and pages
// from the walk of its tree; k counts from 1.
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
    // The walk may have reached fewer keys than the headers name. With three headers and one key
    // walked, keys 2 and 3 show depth 0 and pages 0.
    if (i < pass.keys.size()) {
      f.depth = pass.keys[i].depth;
      f.pages = pass.keys[i].treePages;
    }
    figures.push_back(f);
  }
  return figures;
}

// The fileblock lock stands for every slot, so it is told instead of a list of stations.
std::string SlotList(const FileblockLocks& locks) {
  if (locks.fileblockLock) return "every slot (the fileblock lock)";
  if (locks.slots.empty()) return "none held";
  std::string list = locks.slots.size() == 1 ? "held by station" : "held by stations";
  for (size_t i = 0; i < locks.slots.size(); ++i)
    list += (i == 0 ? " " : ", ") + std::to_string(locks.slots[i]);
  return list;
}

// `own` says that this read has the fileblock open shared itself, so that a reader of the text
// does not take the mark for another station's alone.
std::string MarkText(OpenMark mark, bool own) {
  switch (mark) {
    case OpenMark::kNone:
      return "none: no station has the fileblock open";
    case OpenMark::kShared:
      return own ? "shared: stations have the fileblock open (this read among them)"
                 : "shared: stations have the fileblock open";
    case OpenMark::kAlone:
      return "held alone: a rebuild, a create, or a station that opened it alone";
    case OpenMark::kNotHeldAlone:
      return "not held alone (the data file is read-only here: shared or none)";
  }
  return "";
}

void PrintJson(const std::string& name, const FileblockPass& pass, const FileblockLocks& locks,
               std::ostream& out) {
  const DataHeader& h = pass.files.Data();
  nlohmann::ordered_json j;
  j["fileblock"] = name;
  j["records"] = KindName(pass.kind);
  j["record_length"] = h.recordLength;
  j["allocated"] = h.allocated;
  // Widened first, so the subtraction is done in 64 bits: 10 allocated with 3 free gives 7 live.
  j["live"] = int64_t{h.allocated} - h.freeCount;
  j["free"] = h.freeCount;
  j["in_use"] = h.inUse != 0;
  j["dia"] = DiaKindName(pass.dia.kind);
  j["locked_elsewhere"] = pass.dia.lockedElsewhere;
  j["station_slots"] = locks.slots;
  j["fileblock_lock"] = locks.fileblockLock;
  j["rebuild"] = locks.rebuild;
  j["open_mark"] = OpenMarkName(locks.mark);
  // Made an array at once, so that a fileblock without keys gives [] and not null.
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
  // An indent of -1 keeps the object on one line. Bytes in the name that are not valid UTF-8 are
  // replaced; by default dump would throw on them.
  out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void PrintText(const std::string& name, const FileblockPass& pass, const FileblockLocks& locks,
               bool own, std::ostream& out) {
  const DataHeader& h = pass.files.Data();
  out << "fileblock      " << name << " (" << KindName(pass.kind) << ")\n"
      << "record length  " << h.recordLength << '\n'
      << "allocated      " << h.allocated << '\n'
      << "live           " << int64_t{h.allocated} - h.freeCount << '\n'
      << "free           " << h.freeCount << '\n'
      << "in use         " << int{h.inUse} << '\n'
      << "DIA file       " << DiaKindName(pass.dia.kind) << '\n'
      << "station slots  " << SlotList(locks) << '\n'
      << "fileblock lock " << (locks.fileblockLock ? "held by a station" : "free") << '\n'
      << "rebuild        " << (locks.rebuild ? "running" : "none") << '\n'
      << "open mark      " << MarkText(locks.mark, own) << '\n'
      << "key  length  duplicates  entries  depth  pages  free pages\n";
  for (const KeyFigures& f : Figures(pass)) {
    // Each width is the heading's length plus the two spaces before it: "duplicates" is 10
    // characters, so its column takes 12. A change of the heading line needs the same change here.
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
  if (!OpenBothFiles(name, lock, pass.files, error)) {
    err << "isamtool stat: " << error << '\n';
    return kExitCannotRun;
  }
  // Has no sink: the problem count is all that is used of it.
  Report report;
  GatherStatFigures(pass, report);
  // Under a shared lock this run is a station too, so its own number goes along with the probe;
  // otherwise -1 does.
  FileblockLocks locks = ProbeLocks(pass.files.Names(), pass.files.Data().keyCount,
                                    lock.Shared() ? IsamStationNumber : -1);
  if (json)
    PrintJson(name, pass, locks, out);
  else
    PrintText(name, pass, locks, lock.Shared(), out);
  if (report.Problems() > 0)
    err << "isamtool stat: " << name << " has problems; isamtool check lists them\n";
  return kExitDone;
}

}  // namespace isamtool
