// What check and stat learn from one read of a fileblock: its files (opened
// under the read lock when stations share them), the state of its DIA file,
// the figures of its data file and of every key.
#pragma once

#include <string>
#include <vector>

#include "tools/isamtool/data_check.h"
#include "tools/isamtool/dia_state.h"
#include "tools/isamtool/fileblock_files.h"
#include "tools/isamtool/key_check.h"
#include "tools/isamtool/read_lock.h"
#include "tools/isamtool/record_kind.h"
#include "tools/isamtool/report.h"

namespace isamtool {

struct FileblockPass {
  FileblockFiles files;
  DiaState dia;
  DataFacts data;
  std::vector<KeyFacts> keys;  // key k at k - 1; empty when the headers are incomplete
  RecordKind kind = RecordKind::kUnknown;
};

// Opens the fileblock NAME, under the read lock when one is in use. False
// with `error` set when it cannot be read at all.
bool OpenFileblock(const std::string& name, ReadLock& lock, FileblockFiles& files,
                   std::string& error);
// OpenFileblock, and the index file too: what check and stat read. A data
// file whose header names its keys without an index file that can be read
// is refused, as a missing data file is.
bool OpenBothFiles(const std::string& name, ReadLock& lock, FileblockFiles& files,
                   std::string& error);

// The notes on the DIA file's state; a journal is a problem.
void ReportDia(const FileblockPass& pass, Report& report);

// Reads the data file and walks every key, reporting what is wrong. With `records`, every live
// record is read and checked against every index (when the kind is known or forced).
void WalkFileblock(FileblockPass& pass, RecordKind forced, bool records, Report& report);

}  // namespace isamtool
