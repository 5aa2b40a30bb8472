// The data file part of the check: its header against the file, the free
// chain of erased records, and which records are live.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/isamtool/fileblock_files.h"
#include "tools/isamtool/report.h"

namespace isamtool {

struct DataFacts {
  bool recordsReadable = false;  // the record length locates records
  int32_t recordsInFile = 0;     // whole records after the header area
  int32_t readable = 0;          // records that are both allocated and in the file
  int32_t live = 0;
  int32_t freeWalked = 0;
  std::vector<bool> free;  // by record number, 0..readable
};

// Checks the header and the free chain. Reads each record's first four
// bytes at most once.
DataFacts CheckDataFile(const FileblockFiles& files, Report& report);
// The header alone, against the file's size; the free chain is not read.
DataFacts CheckDataHeader(const FileblockFiles& files, Report& report);

// Calls `live` for every live record in record order: not on the free
// chain and with a status of 0. A record off the chain whose status is
// not 0 is reported.
using LiveRecord = std::function<void(int32_t number, const std::vector<uint8_t>& bytes)>;
void ForEachLiveRecord(const FileblockFiles& files, DataFacts& facts, Report& report,
                       const LiveRecord& live);
// The same records again, after ForEachLiveRecord, without reporting
// them; `label` names the pass in its progress.
void ForEachLiveRecordAgain(const FileblockFiles& files, DataFacts& facts, const char* label,
                            const LiveRecord& live);

}  // namespace isamtool
