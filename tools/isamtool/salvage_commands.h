// The subcommands that turn records into a list for the importers from
// something other than a sound database (recover, import) and the one
// that tells what an import would do (dry-run). Each returns the
// program's exit code; none writes a database file.
#pragma once

#include <ostream>
#include <string>

#include "tools/isamtool/read_lock.h"
#include "tools/isamtool/record_kind.h"

namespace isamtool {

struct RecoverOptions {
  RecordKind kind = RecordKind::kCallers;
  std::string name, output;
  bool saved = false;  // read the saved data file of a rebuild that was cut
  bool force = false;  // an existing output may be replaced
};
// Salvages every slot of the data file that holds a record of the kind.
int RunRecover(const RecoverOptions& o, ReadLock& lock, std::ostream& out, std::ostream& err);

enum class TableFormat { kByName, kCsv, kJson };
struct ImportOptions {
  RecordKind kind = RecordKind::kCallers;
  std::string input, output;
  TableFormat format = TableFormat::kByName;  // by the input's extension
  bool force = false;
};
// A CSV or JSON Lines file of the export's columns made into a list.
int RunImport(const ImportOptions& o, std::ostream& err);

struct DryRunOptions {
  RecordKind kind = RecordKind::kCallers;
  std::string list, name;
};
// What an import of the list into the database would do, writing nothing.
int RunDryRun(const DryRunOptions& o, ReadLock& lock, std::ostream& out, std::ostream& err);

}  // namespace isamtool
