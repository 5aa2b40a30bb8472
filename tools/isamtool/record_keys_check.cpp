/*
 * Compares two lists of record number and key in one merge pass. Both are sorted in place, by
 * record number and then key, and f only moves forward through the found entries. With (3, B), (5,
 * C) expected and (3, A), (3, B), (4, D) found, A is reported as a wrong key, D as belonging to no
 * live record, and C as lacking.
 */
#include "tools/isamtool/record_keys_check.h"

#include <algorithm>

namespace isamtool {
namespace {

std::string Record(int32_t n) {
  return "record " + std::to_string(n);
}

}  // namespace

void CompareKeyEntries(const std::string& where, ExpectedKey& expected,
                       std::vector<KeyEntry>& found, Report& report) {
  std::sort(found.begin(), found.end());
  std::sort(expected.entries.begin(), expected.entries.end());
  auto f = found.begin();
  for (const KeyEntry& want : expected.entries) {
    for (; f != found.end() && f->first < want.first; ++f)
      report.Problem(where, "holds " + Quoted(f->second) + " for " + Record(f->first) +
                                ", which is not a live record");
    bool present = false;
    for (; f != found.end() && f->first == want.first; ++f) {
      // Only the first match is accepted; a second equal entry for the record is reported too.
      if (f->second == want.second && !present) {
        present = true;
      } else {
        report.Problem(where, "holds " + Quoted(f->second) + " for " + Record(want.first) +
                                  ", whose key is " + Quoted(want.second));
      }
    }
    if (present) continue;
    if (want.second.size() > expected.keyLength)
      report.Problem(where, Record(want.first) + " has the key " + Quoted(want.second) +
                                ", longer than the key's " + std::to_string(expected.keyLength) +
                                " characters");
    else
      report.Problem(where, "lacks the key " + Quoted(want.second) + " of " + Record(want.first));
  }
  // What is left lies beyond the last expected record; with nothing expected, that is every found
  // entry.
  for (; f != found.end(); ++f)
    report.Problem(where, "holds " + Quoted(f->second) + " for " + Record(f->first) +
                              ", which is not a live record");
}

}  // namespace isamtool
