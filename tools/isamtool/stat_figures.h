// What stat shows, gathered without reading the whole fileblock: the
// headers, the DIA file's state and one descent from each key's root to
// its leftmost leaf. On a sound fileblock the figures are those a check
// finds; a check reads every page and record to be sure.
#pragma once

#include "tools/isamtool/fileblock_pass.h"

namespace isamtool {

// Fills `pass` (its DIA state, kind and key figures) and reports what the
// headers and the pages read show to be wrong.
void GatherStatFigures(FileblockPass& pass, Report& report);

}  // namespace isamtool
