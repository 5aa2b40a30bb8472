// The stamp that the importers give a record just before they store it.
#pragma once

#include "platform/clock.h"

// Writes the system date and time into the record's StoredYear to StoredSec;
// nothing else changes.
template <typename Rec>
void StampStoredNow(Rec& rec) {
  const platform::DateTime now = platform::Now();
  rec.StoredYear = now.year;
  rec.StoredMonth = now.month;
  rec.StoredDay = now.day;
  rec.StoredHour = now.hour;
  rec.StoredMin = now.minute;
  rec.StoredSec = now.second;
}
