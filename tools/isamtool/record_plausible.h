// Whether a slot of a data file holds a record of a kind, judged from its
// bytes alone: the salvage of a data file whose header and free chain
// cannot be trusted keeps only the slots that pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/isamtool/record_kind.h"

namespace isamtool {

// "" when `bytes` is a live record of `kind` as the programs write one:
// status 0, every text within its field, every flag 0 or 1, a count of
// text lines the record holds, and a stored stamp that is a date and time
// (or no stamp at all: a record the importers did not store). Otherwise
// the first thing found wrong.
std::string WhyNotARecord(RecordKind kind, const std::vector<uint8_t>& bytes);

// True for a calendar date with a time of day; 29 February in leap years.
bool IsDateAndTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace isamtool
