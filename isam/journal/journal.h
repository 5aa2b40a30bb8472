// The before-image journal of journaled fileblocks, kept in the DIA file.
//
// Invariants of a journaled operation:
//  1. Before a header or an index page is changed for the first time in
//     the operation, its old image is appended to the journal; each is
//     journaled at most once (the header may carry further records for
//     free-chain repairs, see JournalRepairPair).
//  2. Outside a network the journal is committed before the data or
//     index file is changed over what it covers: a before-image is on
//     disk before the change it protects. The test builds check it where
//     the page pool writes a journaled page. On a network nothing is
//     committed inside an operation: the sync, between operations,
//     commits the files written since their last commit, the data and
//     index files before the DIA file with the cleared journal.
//  3. At the end every change is written through and the journal is cut
//     to its one byte; a failure replays the images instead.
//  4. Between operations the journal is empty (a DIA file of one byte,
//     or a station table, which replays as empty).
//
// Records from offset 1: a page record (first word the item count 1..62),
// a header record (1000), or the end (2000, the station-table marker).
#pragma once

#include <cstdint>

#include "isam/fileblock/fileblock.h"

namespace isam {

constexpr int32_t kNoLinkRepair = -2;  // journal link value: nothing taken off a free chain
constexpr uint16_t kHeaderRecordKind = 1000;
constexpr uint16_t kJournalEndKind = 2000;
constexpr uint32_t kHeaderRecordSize = 34;
constexpr uint32_t kHeaderImageSize = 26;
constexpr uint32_t kPageRecordFixed = 14;
constexpr int64_t kJournalStart = 1;
// Fields after each record's first word (its kind): header records hold
// the file number, the image and the link; page records the key number,
// a word not interpreted, the items, the page number and its leftmost
// child.
constexpr uint32_t kRecordKindSize = 2;
constexpr uint32_t kHeaderFileOffset = 2;
constexpr uint32_t kHeaderImageOffset = 4;
constexpr uint32_t kHeaderLinkOffset = 30;
constexpr uint32_t kPageKeyOffset = 2;
constexpr uint32_t kPageUpperOffset = 4;
constexpr uint32_t kPageItemsOffset = 6;
constexpr uint32_t kPageTailSize = 8;  // page number, leftmost child
static_assert(kHeaderLinkOffset == kHeaderImageOffset + kHeaderImageSize);
static_assert(kHeaderRecordSize == kHeaderLinkOffset + sizeof(int32_t));
static_assert(kPageRecordFixed == kPageItemsOffset + kPageTailSize);

// Appends a header record: file 0 (data) or key k, its image from before
// the change, and the free-chain link to repair (kNoLinkRepair: none).
bool JournalHeader(FileBlock fb, uint16_t file, const uint8_t image[kHeaderImageSize],
                   int32_t link);
// Appends, in one write, a header record whose image names a record or
// page as first free with the link to put back into it, and then the
// header image from before the operation, which the replay leaves in
// force. The pair repairs a free-chain link that the one header record of
// the operation cannot name; one write, so that no journal ends between
// the two.
bool JournalRepairPair(FileBlock fb, uint16_t file, const uint8_t naming[kHeaderImageSize],
                       int32_t link, const uint8_t before[kHeaderImageSize]);
// Appends the before-image of page `page` of key k from its unpacked
// buffer.
bool JournalPage(FileBlock fb, uint16_t key, int32_t page, const uint8_t* buffer);
// Commits the DIA file, unless the fileblock is shared on a network.
bool CommitJournal(FileBlock fb);
// Empties the journal: the DIA file is cut to its one byte.
bool ResetJournal(FileBlock fb);
// Replays the journal and resets it; 10430 read-only, 10180 when it
// cannot be replayed (the journal is then left as it is).
bool RollBack(FileBlock fb);
// Ends a journaled record or key operation: resets the journal when
// IsamErrorNum is 0 (success or a plain refusal), else rolls back and
// reports `rolledBack` after a successful rollback.
void EndJournaledOperation(FileBlock fb, int16_t rolledBack);

}  // namespace isam
