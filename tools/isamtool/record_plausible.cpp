/*
 * Judges the bytes of a slot by a chain of tests and returns the reason of the first that fails,
 * or "" when it passes them all. WhyNotARecord tests the size, the zero bytes and the status on
 * the raw bytes, then copies them into the record type and hands over to CallerProblem or
 * MessageProblem, which both end in StampProblem. The size has to come first, because the later
 * steps read the bytes without a bound of their own.
 */
#include "tools/isamtool/record_plausible.h"

#include <algorithm>
#include <cstring>

#include "common/caller_rec.h"
#include "common/message_rec.h"

namespace isamtool {
namespace {

constexpr int kMonths = 12, kHours = 24, kMinutes = 60, kSeconds = 60;
// The system clock's first year: a stamp before it was never a date.
constexpr int kFirstClockYear = 1980;
constexpr int kFebruary = 2;

// The record is filled by a plain byte copy, so a length byte can claim more characters than the
// field has room for.
template <size_t N>
bool Fits(const PString<N>& s) {
  return s.length <= N;
}

bool IsFlag(uint8_t b) {
  return b == 0 || b == 1;
}

template <typename Rec>
std::string StampProblem(const Rec& r) {
  // Only six zeros count as no stamp: a time of 10:00 with a zero date goes on to the date test
  // and fails there.
  if (r.StoredYear == 0 && r.StoredMonth == 0 && r.StoredDay == 0 && r.StoredHour == 0 &&
      r.StoredMin == 0 && r.StoredSec == 0)
    return "";
  if (r.StoredYear < kFirstClockYear || !IsDateAndTime(r.StoredYear, r.StoredMonth, r.StoredDay,
                                                       r.StoredHour, r.StoredMin, r.StoredSec))
    return "its stored date is no date";
  return "";
}

std::string CallerProblem(const CallerRec& r) {
  bool texts = Fits(r.Business) && Fits(r.Name) && Fits(r.Address) && Fits(r.Zip) && Fits(r.City) &&
               Fits(r.State) && Fits(r.Country) && Fits(r.HomePhone) && Fits(r.WorkPhone) &&
               Fits(r.DataPhone) && Fits(r.Password);
  if (!texts) return "a text is longer than its field";
  for (uint8_t flag :
       {r.HideAddress, r.HideHomePhone, r.HideWorkPhone, r.HideDataPhone, r.Ansi, r.Expert})
    if (!IsFlag(flag)) return "a flag is neither 0 nor 1";
  return StampProblem(r);
}

std::string MessageProblem(const MessageRec& r) {
  if (!Fits(r.ToName) || !Fits(r.FromName) || !Fits(r.Subject) || !Fits(r.Received))
    return "a text is longer than its field";
  if (!IsFlag(r.Private) || !IsFlag(r.Deleted)) return "a flag is neither 0 nor 1";
  if (r.MsgNbr < 0) return "its message number is below 0";
  // The count must be in range before the loop below uses it as the bound for indexing TextLines.
  if (r.TextLineCount < 0 || r.TextLineCount > MessageTextLines)
    return "it counts " + std::to_string(r.TextLineCount) + " text lines";
  for (int i = 0; i < r.TextLineCount; ++i)
    if (!Fits(r.TextLines[i])) return "a text line is longer than its field";
  return StampProblem(r);
}

}  // namespace

bool IsDateAndTime(int year, int month, int day, int hour, int minute, int second) {
  static const int kDays[kMonths] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it picks an element of kDays. Negative times pass this line and are
  // caught in the last one.
  if (month < 1 || month > kMonths || hour >= kHours || minute >= kMinutes || second >= kSeconds)
    return false;
  // So 2024 and 2000 have a 29 February, while 2100, divisible by 100 but not by 400, has none.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int days = kDays[month - 1] + (month == kFebruary && leap ? 1 : 0);
  return day >= 1 && day <= days && hour >= 0 && minute >= 0 && second >= 0;
}

std::string WhyNotARecord(RecordKind kind, const std::vector<uint8_t>& bytes) {
  if (bytes.size() != static_cast<size_t>(RecordLengthOf(kind)) || kind == RecordKind::kUnknown)
    return "it is not a whole record";
  // Zero bytes need a test of their own: they read as status 0, empty texts, flags of 0 and no
  // stamp, which every later test accepts.
  if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }))
    return "it holds zero bytes only";
  int32_t status;
  std::memcpy(&status, bytes.data(), sizeof status);
  // The message relies on the caller having sorted out the free slots already, as WriteKept does.
  if (status != 0)
    return "its status is " + std::to_string(status) + ", but no free chain holds it";
  if (kind == RecordKind::kCallers) {
    CallerRec r;
    std::memcpy(&r, bytes.data(), sizeof r);
    return CallerProblem(r);
  }
  MessageRec r;
  std::memcpy(&r, bytes.data(), sizeof r);
  return MessageProblem(r);
}

}  // namespace isamtool
