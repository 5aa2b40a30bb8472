// Every live record against every index: each index holds exactly the key
// that the record code builds for the record, and no key of a record that
// is not live.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/isamtool/key_check.h"
#include "tools/isamtool/report.h"

namespace isamtool {

// What key k should hold: the entries built from the live records, in
// record order.
struct ExpectedKey {
  int k = 0;
  uint8_t keyLength = 0;
  std::vector<KeyEntry> entries;
};

// Compares one index's entries (in any order) with what it should hold.
void CompareKeyEntries(const std::string& where, ExpectedKey& expected,
                       std::vector<KeyEntry>& found, Report& report);

}  // namespace isamtool
