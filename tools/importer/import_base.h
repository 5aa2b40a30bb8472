// The database an importer loads, as the shared steps of an import see it:
// its file names, its record and keys, and the texts the importer shows
// about it.
#pragma once

#include <cstdint>

#include "isam/isam.h"

namespace importer {

struct ImportBase {
  const char* openName;     // the data file, for open and create ("USRSFIL.DAT")
  const char* rebuildName;  // the fileblock, for the rebuild ("USRSFIL")
  const char* savedName;    // the rebuild's saved data file ("USRSFIL.SAV")
  const char* diaName;      // the lock and journal file ("USRSFIL.DIA")
  int32_t recordLength;
  uint16_t keyCount;
  const IsamKeyDef* keyDefs;  // a table of 100 entries
  IsamKeyBuilder keyBuilder;
  IsamProgress progress;      // installed for every rebuild
  const char* busyQuestion;   // asked when the lock is refused, without a line end
  const char* rebuildFailed;  // the line shown when a rebuild fails
};

// Exit codes of an importer.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;

}  // namespace importer
