/*
 * Decides whether a legacy caller is converted and collects the texts for its block.
 * PrepareLegacyCaller sets defaults, lets each matching configuration entry overwrite the whole
 * set, and judges the year last. The default year of zero is therefore what turns away a caller
 * without an entry.
 */
#include "common/host_config.h"
#include "text/text_ops.h"
#include "tools/rostdump/legacy_caller_writer.h"

namespace {

constexpr size_t kDataPhoneWidth = 25;
constexpr size_t kPasswordWidth = 12;
constexpr size_t kSecurityWidth = 5;
constexpr size_t kDateWidth = 10;

// Characters first to first + count - 1 (1-based) of text, as far as it
// reaches.
std::string Chars(const std::string& text, size_t first, size_t count) {
  // Keeps substr from throwing on a short text; a count that runs past the end is cut by substr
  // itself. The first position must be at least 1.
  if (first > text.size()) return "";
  return text.substr(first - 1, count);
}

void SetDefaults(LegacyCallerValues& v) {
  v.DataPhone = std::string(kDataPhoneWidth, ' ');
  v.Password = std::string(kPasswordWidth, ' ');
  v.Security = NumToText(0, kSecurityWidth);
  for (std::string* date : {&v.Year, &v.Month, &v.Day, &v.Hour, &v.Min, &v.Sec}) {
    *date = NumToText(0, kDateWidth);
  }
}

// The date pieces stand at fixed positions of MM-DD-YYYY HH:MM:SS and are
// copied as text, so that 06 stays 06.
void TakeEntry(const CnfUser& user, const std::string& date, LegacyCallerValues& v) {
  v.DataPhone = PadRight(user.DataPhone.Get(), kDataPhoneWidth);
  v.Password = PadRight(user.Password.Get(), kPasswordWidth);
  v.Security = NumToText(user.Security, kSecurityWidth);
  // The date comes from the caller's record, not from the entry: 06-01-1991 14:05:09 gives year
  // 1991, month 06, day 01 and hour 14.
  v.Year = PadRight(Chars(date, 7, 4), kDateWidth);
  v.Month = PadRight(Chars(date, 1, 2), kDateWidth);
  v.Day = PadRight(Chars(date, 4, 2), kDateWidth);
  v.Hour = PadRight(Chars(date, 12, 2), kDateWidth);
  v.Min = PadRight(Chars(date, 15, 2), kDateWidth);
  v.Sec = PadRight(Chars(date, 18, 2), kDateWidth);
}

bool UsableYear(const std::string& year) {
  int32_t value = 0;
  return ConvertNumber(TrimCrLf(year), value) && value != 0;
}

}  // namespace

std::string LegacyMatchName(const std::string& callerName) {
  const size_t blank = callerName.find(' ');
  std::string first;
  std::string last = callerName;
  // JOHN VAN DYKE splits into JOHN and VAN DYKE. A name without a blank counts wholly as the last
  // name, so the result then starts with a blank.
  if (blank != std::string::npos) {
    first = callerName.substr(0, blank);
    last = callerName.substr(blank + 1);
  }
  return TrimCrLf(first) + " " + TrimCrLf(last);
}

bool PrepareLegacyCaller(const LegacyCallerRec& rec, const HostConfig& config,
                         LegacyCallerValues& values) {
  const std::string name = rec.CallerName.Get();
  const std::string date = rec.DateText.Get();
  // Leaves before the defaults are set, so the values stay as the caller passed them.
  if (name.empty() || rec.CallerInfo.Get().empty() || date.empty()) return false;
  SetDefaults(values);
  const std::string matchName = LegacyMatchName(name);
  // Every entry is looked at: the last one of the name wins.
  for (int16_t i = 1; i <= config.UserCount && i <= MaxCnfUsers; ++i) {
    // Only the caller's name was normalised; the entry's is compared as it stands, with upper and
    // lower case distinct.
    if (config.Users[i].Name.Get() == matchName) TakeEntry(config.Users[i], date, values);
  }
  return UsableYear(values.Year);
}
