// A journal read whole from the DIA file before any of it is replayed, and
// the check of it against the files: a journal that another state of the
// files left (a backup put back beside an old DIA file), or one damaged on
// the disk, would write old pages and headers and free-chain links into
// live records. Only a journal that passes is replayed.
#pragma once

#include <cstdint>
#include <vector>

#include "isam/fileblock/fileblock.h"

namespace isam {

// One journal record: a header image of file `file` (0 data, k key k)
// with the free-chain link to repair, or the before-image of page `page`
// of key `file`, its items packed as on disk.
struct JournalEntry {
  bool page = false;
  uint16_t file = 0;
  IsamFileDesc image;  // header records
  int32_t link = 0;    // header records
  int32_t pageNumber = 0;
  int32_t leftmost = 0;
  uint16_t items = 0;
  std::vector<uint8_t> packed;  // page records: the items as on disk
};

// More records than one operation writes: not a journal of this engine's
// kind, and not worth the memory.
constexpr size_t kMaxJournalEntries = 1024;

// Reads the journal from offset 1 of the DIA file up to its end: the
// marker 2000, the end of the file, a record cut short or zeros where a
// record starts (appends that never reached the disk). False when a
// record kind is unknown, a header image does not decode against its
// descriptor, or a read fails.
bool ReadJournal(const IsamFileBlock* fb, std::vector<JournalEntry>& entries);

// The journal against the files, whose headers the descriptors hold as
// they are on the disk: every header image within one operation of the
// header on disk, every record and page number within its file, and
// every free-chain link the replay would write going into a record or
// page that is free after the replay and naming one that is free too (the
// link 0 of an erase's repair goes into one that is live). Reads the
// files; writes nothing.
bool JournalFitsFiles(const IsamFileBlock* fb, const std::vector<JournalEntry>& entries);

}  // namespace isam
