// Blocks of CALLERS.LST as ROSTDUMP must write them: the begin line, 34
// tag lines ("   " + tag in 22 columns + "[" + value in the tag's width +
// "]"), "END-CALLER" and an empty line, every line ending in CR LF.
#pragma once

#include <cstdint>
#include <string>

namespace legacy_fixture {

struct ExpectedCaller {
  int32_t number;
  std::string name;
  std::string dataPhone;
  std::string password;
  std::string security;
  std::string allowedMins;
  std::string year, month, day, hour, min, sec;
};

std::string ExpectedBlock(const ExpectedCaller& c);

}  // namespace legacy_fixture
