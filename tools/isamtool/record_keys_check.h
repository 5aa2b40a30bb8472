// Every live record against every index: each index holds exactly the key
// that the record code builds for the record, and no key of a record that
// is not live.
#pragma once

#include <cstdint>
#include <string>

#include "tools/isamtool/entry_runs.h"
#include "tools/isamtool/report.h"

namespace isamtool {

// One index's entries, read in the order of their record numbers, against
// the keys of the live records, given in record order.
class KeyComparison {
 public:
  KeyComparison(std::string where, uint8_t keyLength, EntryRuns& found, Report& report);
  // The next live record and the key the record code builds for it.
  void Record(int32_t number, const std::string& key);
  // Reports the entries of records past the last live one.
  void Finish();

 private:
  void Step();

  const std::string where_;
  const uint8_t keyLength_;
  EntryRuns& found_;
  Report& report_;
  KeyEntry entry_;
  bool more_ = false;
};

}  // namespace isamtool
