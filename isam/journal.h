// The before-image journal of journaled fileblocks, kept in the DIA file.
//
// Seams only for now: a journaled open is refused (kErrNotImplemented),
// so these steps are never reached; the record operations already call
// them where a journaled fileblock needs them.
#pragma once

#include <cstdint>

#include "isam/fileblock.h"

namespace isam {

constexpr int32_t kNoLinkRepair = -2;

// Appends a header record: file 0 (data) or key k, its image from before
// the operation, and the free-chain link to repair (kNoLinkRepair: none).
bool JournalHeader(FileBlock fb, uint16_t file, const uint8_t image[26], int32_t link);
// Appends the before-image of the page in `buffer` (a pool buffer of key
// k) and sets the buffer's journaled flag; called just before the page's
// first change in an operation.
bool JournalPage(FileBlock fb, uint16_t key, uint8_t* buffer);
// Ends a journaled operation: resets the journal when IsamErrorNum is 0,
// else rolls back and reports `rolledBack` after a successful rollback.
void EndJournaledOperation(FileBlock fb, int16_t rolledBack);
// Whether the DIA file holds a journal to replay, and the replay.
bool RollBack(FileBlock fb);

}  // namespace isam
