// The command that mends what a check of a fileblock found, for the last
// line of its report.
#pragma once

#include <string>

#include "tools/isamtool/record_kind.h"
#include "tools/isamtool/report.h"

namespace isamtool {

// Passes a check's lines on to `sink` and tells whether any names a fault
// of the data file itself, other than the in-use marker that a rebuild
// clears.
class MendWatch {
 public:
  MendWatch(const std::string& name, Report::Sink sink);
  Report::Sink Sink();
  bool DataDamaged() const { return dataDamaged_; }

 private:
  std::string dataFile_;
  Report::Sink sink_;
  bool dataDamaged_ = false;
};

// "to mend: isamtool repair NAME"; for a damaged data file the salvage of
// its records into a list to load into a new database.
std::string MendingLine(const std::string& name, RecordKind kind, bool dataDamaged);

}  // namespace isamtool
