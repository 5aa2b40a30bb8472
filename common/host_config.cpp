/*
 * Loads the host settings from a text file into the global Config, line by line. ReadHostConfig
 * first resets the count and the time limit, so a second call starts afresh. TakeLine then splits
 * each line at its first '=' and either sets the limit or has TakeUser append a user. TakeUser
 * eats its text with NextField, so those calls must keep the order of the fields.
 */
#include "common/host_config.h"

#include "platform/console.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "text/text_ops.h"

HostConfig Config;

namespace {

const char kConfigFile[] = "CORVENTA.CNF";
constexpr int kCounterColumn = 25;
constexpr int16_t kDefaultTimeLimit = 60;

bool IsCrOrLf(char c) {
  return c == '\r' || c == '\n';
}

// The caller makes sure that UserCount is below MaxCnfUsers; the increment comes first, so slot 0
// stays unused.
void TakeUser(std::string values) {
  CnfUser& user = Config.Users[++Config.UserCount];
  user.Security = 0;
  user.Name.Set(CutToWidth(NextField(values), 25));
  user.Password.Set(CutToWidth(NextField(values), 12));
  user.Ansi = NextField(values) == "Y";
  user.Security = IntOrDefault(NextField(values), 0);
  user.DataPhone.Set(CutToWidth(NextField(values), 25));
}

void TakeLine(const std::string& line) {
  std::string u = UpperCase80(line);
  size_t equals = u.find('=');
  std::string key = equals == std::string::npos ? std::string() : u.substr(0, equals);
  // Erase before trimming the key: "USER =A" has a 5-character key, so 6 characters go and "A" is
  // left. Without '=' the key is empty and matches nothing.
  u.erase(0, key.size() + 1);
  key = TrimCrLf(key);
  u = TrimCrLf(u);
  if (key == "TIMELIMIT")
    Config.TimeLimit = IntOrDefault(u, Config.TimeLimit);
  else if (key == "USER" && Config.UserCount < MaxCnfUsers)
    TakeUser(u);
}

}  // namespace

std::string TrimCrLf(const std::string& text) {
  size_t end = text.find_last_not_of(' ');
  std::string t = end == std::string::npos ? std::string() : text.substr(0, end + 1);
  size_t start = t.find_first_not_of(' ');
  t = start == std::string::npos ? std::string() : t.substr(start);
  std::string result;
  for (char c : t)
    if (!IsCrOrLf(c)) result.push_back(c);
  return result;
}

std::string NextField(std::string& line) {
  // The added semicolon also ends the last field, so an exhausted line keeps giving empty fields.
  // "A;B" returns "A" and leaves "B".
  line = TrimCrLf(line) + ";";
  size_t semicolon = line.find(';');
  std::string field = TrimCrLf(line.substr(0, semicolon));
  line.erase(0, semicolon + 1);
  while (!line.empty() && line.back() == ';') line.pop_back();
  return field;
}

std::string CutToWidth(const std::string& text, size_t width) {
  return text.substr(0, width);
}

void ReadHostConfig(int statusRow) {
  platform::WriteLn("Opening CORVENTA.CNF -- ");
  platform::WriteLn();
  int32_t lineCount = 0;
  Config.UserCount = 0;
  Config.TimeLimit = kDefaultTimeLimit;
  platform::TextFile file;
  if (file.OpenRead(kConfigFile) != 0) {
    platform::ClrScr();
    platform::WriteLn("CORVENTA.CNF not Found! - aborting.");
    platform::Halt(1);
  }
  while (!file.Eof()) {
    ++lineCount;
    platform::GotoXY(kCounterColumn, statusRow);
    platform::Write(NumToText(lineCount, 0));
    TakeLine(file.ReadLine());
  }
  file.Close();
}
