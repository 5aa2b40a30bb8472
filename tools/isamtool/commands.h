// The three subcommands; each returns the program's exit code and only
// reads the fileblock.
#pragma once

#include <ostream>
#include <string>

#include "tools/isamtool/export_options.h"
#include "tools/isamtool/export_writer.h"
#include "tools/isamtool/read_lock.h"
#include "tools/isamtool/record_kind.h"

namespace isamtool {

// Problems one a line on `out`, then a summary line.
int RunCheck(const std::string& name, RecordKind forced, ReadLock& lock, std::ostream& out,
             std::ostream& err);
int RunStat(const std::string& name, bool json, ReadLock& lock, std::ostream& out,
            std::ostream& err);
int RunExport(RecordKind kind, const std::string& name, ExportFormat format,
              const ExportOptions& options, const std::string& output, ReadLock& lock,
              std::ostream& err);

// What the error number `word` means and what to do; every number when
// `word` is "". Reads no file.
int RunExplain(const std::string& word, std::ostream& out, std::ostream& err);

// The fileblock a kind means when no name is given.
const char* DefaultName(RecordKind kind);

}  // namespace isamtool
