// Who holds the locks of a fileblock now, seen from outside the sharing:
// each lock is tried once without waiting and, when the try succeeds,
// released at once, so that a station that wants it meanwhile only meets
// one more of the busy tries it makes anyway.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/isamtool/fileblock_files.h"

namespace isamtool {

enum class OpenMark {
  kNone,          // no station has the data file open
  kShared,        // stations share or read the fileblock
  kAlone,         // a rebuild or a create, or a station that opened it alone
  kNotHeldAlone,  // free or shared: the data file could be opened for reading only
};

struct FileblockLocks {
  std::vector<int> slots;      // the station numbers whose slot is held
  bool fileblockLock = false;  // every slot held: a station holds the fileblock lock
  bool openByte = false;       // the DIA file's open byte: an open under way, or a rebuild
  OpenMark mark = OpenMark::kNone;
  bool rebuild = false;  // a held saved file, or the mark held alone with the whole DIA file
};

// The locks of the fileblock of `names` with `keyCount` keys. `ownStation`:
// the station whose slot this program holds itself (-1: none); it is not
// listed, and a mark of this program's own counts as shared.
FileblockLocks ProbeLocks(const FileNames& names, int keyCount, int ownStation);

// "none", "shared", "held alone", "not held alone"
const char* OpenMarkName(OpenMark mark);

}  // namespace isamtool
