// The database an importer loads, as the shared steps of an import see it:
// its file names, its record and keys, and the texts the importer shows
// about it.
#pragma once

#include <array>
#include <cstddef>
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

// The engine's table of key descriptors: one entry for each key number.
constexpr size_t kKeyTableSize = 100;
using KeyTable = std::array<IsamKeyDef, kKeyTableSize>;

// A record's key descriptors, (key length, duplicates allowed) pairs, in the
// engine's table; the entries after them are 0.
template <typename KeyDesc, size_t N>
KeyTable MakeKeyTable(const KeyDesc (&descs)[N]) {
  static_assert(N <= kKeyTableSize);
  KeyTable table{};
  for (size_t k = 0; k < N; ++k) table[k] = {descs[k].KeyLength, descs[k].AllowDuplicates};
  return table;
}

// Exit codes of an importer.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;

}  // namespace importer
