// The text ROSTLOAD writes, as a stream (each line end "\n"), derived from
// what the program is to show.
#pragma once

#include <cstdint>
#include <string>

namespace rostload_test {

// The two banner lines and the empty line after them.
std::string Banner();

// The echo of one caller block; it ends with "END-CALLER" and no line end.
struct Echo {
  int32_t block;
  std::string name;  // as stored, without the blanks up to 25
  int16_t security = 0;
  bool ansi = false;
  uint16_t date[6] = {0, 0, 0, 0, 0, 0};
};
std::string EchoText(const Echo& echo);

// One progress line of the rebuild.
std::string ProgressLine(int key, int32_t read, int32_t written);
// Every progress line of a rebuild of `records` records without duplicates.
std::string RebuildProgress(int32_t records, int keys = 6);

}  // namespace rostload_test
