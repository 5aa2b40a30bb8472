// What a fileblock's DIA file says about the stations sharing it, read
// without taking part in the sharing.
#pragma once

#include <cstdint>
#include <string>

namespace isamtool {

enum class DiaKind {
  kAbsent,        // no DIA file: no station shares the fileblock
  kIdle,          // no journal: 0 or 1 byte, or a single station's table
  kStationTable,  // a station table: stations share the fileblock
  kJournal,       // anything else: a journal left by an unfinished operation
};

struct DiaState {
  DiaKind kind = DiaKind::kAbsent;
  uint32_t size = 0;
  bool lockedElsewhere = false;  // another station holds the fileblock lock
};

// Reads the DIA file `path` of a fileblock of `keyCount` keys, and looks
// whether another station holds the fileblock lock now.
DiaState ReadDiaState(const std::string& path, int keyCount);

// "absent", "idle", "station table", "unfinished journal"
const char* DiaKindName(DiaKind kind);

}  // namespace isamtool
