/*
 * Sets up caller records and derives their six index keys. NewCallerRec must run before fields are
 * filled, since it overwrites the whole record; CallerKey then builds a key from the current
 * fields, so a changed field means a changed key.
 */
#include "common/caller_rec.h"

#include <cstring>

#include "common/stored_stamp.h"
#include "text/text_ops.h"

namespace {
constexpr size_t kMaxKeyLength = 30;
}

const CallerKeyDesc CallerKeyDescs[CallerKeyCount] = {
    {25, 0}, {20, 1}, {18, 1}, {10, 1}, {10, 1}, {10, 1},
};

void NewCallerRec(CallerRec& rec) {
  // Has to come first: it would wipe the blanks and flags set below.
  std::memset(&rec, 0, sizeof rec);
  rec.Business.FillBlanks();
  rec.Name.FillBlanks();
  rec.Address.FillBlanks();
  rec.Zip.FillBlanks();
  rec.City.FillBlanks();
  rec.State.FillBlanks();
  rec.Country.FillBlanks();
  rec.HomePhone.FillBlanks();
  rec.WorkPhone.FillBlanks();
  rec.DataPhone.FillBlanks();
  rec.Password.FillBlanks();
  rec.HideAddress = 1;
  rec.HideHomePhone = 1;
  rec.HideWorkPhone = 1;
  rec.HideDataPhone = 1;
}

void StampStored(CallerRec& rec) {
  StampStoredNow(rec);
}

namespace {

// Surname first: the part after the first blank, then the part before it.
std::string NameKey(const std::string& name) {
  // "JOHN A SMITH" gives "A SMITHJOHN": the split is at the first blank, which is dropped. A name
  // without a blank is its own key.
  size_t blank = name.find(' ');
  if (blank == std::string::npos) return name;
  return name.substr(blank + 1) + name.substr(0, blank);
}

std::string DateKey(const CallerRec& rec) {
  return TwoDigits(rec.DateYear) + TwoDigits(rec.DateMonth) + TwoDigits(rec.DateDay) +
         TwoDigits(rec.DateHour) + TwoDigits(rec.DateMin) + TwoDigits(rec.DateSec);
}

}  // namespace

std::string CallerKey(const CallerRec& rec, int16_t keyNumber) {
  std::string key;
  switch (keyNumber) {
    case 1:
      key = NameKey(rec.Name.Get());
      break;
    case 2:
      key = DateKey(rec);
      break;
    case 3:
      key = rec.State.Get();
      break;
    case 4:
      key = NumRight(rec.Uploads, 10);
      break;
    case 5:
      key = NumRight(rec.Downloads, 10);
      break;
    case 6:
      key = NumRight(rec.Logons, 10);
      break;
    // A number outside 1 to 6 yields an empty key.
    default:
      break;
  }
  return key.substr(0, kMaxKeyLength);
}
