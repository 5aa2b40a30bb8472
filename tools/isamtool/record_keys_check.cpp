/*
 * Merges two sequences that rise by record number: the index entries drawn from found_ and the
 * live records given to Record. Step keeps the next entry in entry_, and more_ tells whether there
 * is one. Record uses up the entries as far as its number and Finish the rest, so Record must be
 * called in rising order and Finish last.
 */
#include "tools/isamtool/record_keys_check.h"

#include <utility>

namespace isamtool {
namespace {

std::string RecordName(int32_t n) {
  return "record " + std::to_string(n);
}

}  // namespace

KeyComparison::KeyComparison(std::string where, uint8_t keyLength, EntryRuns& found, Report& report)
    : where_(std::move(where)), keyLength_(keyLength), found_(found), report_(report) {
  Step();
}

void KeyComparison::Step() {
  more_ = found_.Next(entry_);
}

void KeyComparison::Record(int32_t number, const std::string& key) {
  // When record 7 follows record 4, entries for 5 and 6 are reported here, since no live record
  // came with those numbers.
  for (; more_ && entry_.first < number; Step())
    report_.Problem(where_, "holds " + Quoted(entry_.second) + " for " + RecordName(entry_.first) +
                                ", which is not a live record");
  bool present = false;
  for (; more_ && entry_.first == number; Step()) {
    // Only the first match counts: two entries "A" for a record whose key is "A" give one problem,
    // for the second.
    if (entry_.second == key && !present) {
      present = true;
    } else {
      report_.Problem(where_, "holds " + Quoted(entry_.second) + " for " + RecordName(number) +
                                  ", whose key is " + Quoted(key));
    }
  }
  if (present) return;
  if (key.size() > keyLength_)
    report_.Problem(where_, RecordName(number) + " has the key " + Quoted(key) +
                                ", longer than the key's " + std::to_string(keyLength_) +
                                " characters");
  else
    report_.Problem(where_, "lacks the key " + Quoted(key) + " of " + RecordName(number));
}

void KeyComparison::Finish() {
  for (; more_; Step())
    report_.Problem(where_, "holds " + Quoted(entry_.second) + " for " + RecordName(entry_.first) +
                                ", which is not a live record");
  if (found_.Failed())
    report_.Problem(where_, "its entries cannot be compared with the records: " +
                                std::string("the sorted runs cannot be read back"));
}

}  // namespace isamtool
