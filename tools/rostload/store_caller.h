// Storing one caller of the list in the caller fileblock.
#pragma once

#include <cstdint>

#include "common/caller_rec.h"

// The list reader's store operation: echoes the caller, stamps it, replaces
// the stored caller with the same name key or adds it as a new record
// without keys, and puts it on disk before the next block is read. A caller
// that cannot be stored is reported below the echo and the import goes on.
void StoreCaller(CallerRec& rec, int32_t blockNumber);
