// What CFGDUMP must produce, built from the list's written form and the
// program's screen layout: the list bytes, the redirected text stream and
// the final 80 x 25 screen.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tests/common/caller_list_text.h"

namespace halbtest {

// A USER= entry as the configuration reader keeps it (upper case, cut).
struct Entry {
  std::string name, password;
  bool ansi;
  int security;
  std::string dataPhone;
};

inline const std::vector<std::string>& BannerLines() {
  static const std::vector<std::string> lines = {
      "CFGDUMP.EXE by Quendel",
      "",
      "This program  converts  the  USER=  entries  in  your  CORVENTA.CNF",
      "to the CALLERS.LST text file compatible with the USRSFIL.DAT caller",
      "database used in HALBERON releases.  The new database contains much",
      "more  information  about the  caller than the  .CNF file,  and some",
      "information will be incomplete.",
      "",
  };
  return lines;
}

inline std::string BlockFor(int number, const Entry& e, int timeLimit) {
  std::array<std::string, 34> v;
  v.fill("");
  v[0] = e.name;
  for (int flag : {7, 9, 11, 13, 25}) v[flag] = "N";
  v[12] = e.dataPhone;
  v[14] = e.password;
  v[15] = std::to_string(e.security);
  v[16] = std::to_string(timeLimit);
  for (int i = 17; i <= 33; ++i) v[i] = "0";
  v[24] = e.ansi ? "Y" : "N";
  v[25] = "N";
  return CanonicalBlock(number, v);
}

inline std::string ListFor(const std::vector<Entry>& entries, int timeLimit) {
  std::string list;
  for (size_t i = 0; i < entries.size(); ++i)
    list += BlockFor(static_cast<int>(i + 1), entries[i], timeLimit);
  return list;
}

// The eight echo lines of one entry; the last has no line end.
inline std::vector<std::string> EchoLines(int number, const Entry& e) {
  const std::string security = TagLine("SECURITY", std::to_string(e.security), 5);
  return {"BEGIN-CALLER-" + std::to_string(number), TagLine("NAME", e.name, 25),
          TagLine("PASSWORD", "************", 12),  security,
          TagLine("DATAPHONE", e.dataPhone, 25),    security,
          TagLine("ANSI", e.ansi ? "Y" : "N", 1),   "END-CALLER"};
}

inline std::string BannerStream() {
  std::string text;
  for (const std::string& line : BannerLines()) text += line + "\n";
  return text;
}

inline std::string Counters(int lineCount) {
  std::string text;
  for (int i = 1; i <= lineCount; ++i) text += std::to_string(i);
  return text;
}

inline const char* kOpening = "Opening CORVENTA.CNF -- ";

// Standard output of a run that read `lineCount` lines and wrote a list.
inline std::string StreamFor(int lineCount, const std::vector<Entry>& entries) {
  std::string text = BannerStream() + kOpening + "\n\n" + Counters(lineCount) + "\n\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::vector<std::string> echo = EchoLines(static_cast<int>(i + 1), entries[i]);
    for (size_t l = 0; l + 1 < echo.size(); ++l) text += echo[l] + "\n";
    text += echo.back();
  }
  return text;
}

inline std::string MissingConfigStream() {
  return BannerStream() + kOpening + "\n\n" + "CORVENTA.CNF not Found! - aborting.\n";
}

inline std::string CreateErrorStream(int lineCount) {
  return BannerStream() + kOpening + "\n\n" + Counters(lineCount) +
         "\nError Creating CALLERS.LST\n\n";
}

// The 25 rows of the final screen, without trailing blanks.
inline std::vector<std::string> ScreenFor(int lineCount, const std::vector<Entry>& entries) {
  std::vector<std::string> rows = BannerLines();
  rows.push_back(kOpening + std::to_string(lineCount));
  rows.resize(11);
  if (!entries.empty()) {
    for (const std::string& line : EchoLines(static_cast<int>(entries.size()), entries.back()))
      rows.push_back(line);
  }
  rows.resize(25);
  return rows;
}

}  // namespace halbtest
