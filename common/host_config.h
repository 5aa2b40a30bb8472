// The reader of the predecessor's configuration file CORVENTA.CNF.
#pragma once

#include <cstdint>
#include <string>

#include "common/pstring.h"

constexpr int16_t MaxCnfUsers = 500;

struct CnfUser {
  PString<25> Name;
  PString<12> Password;
  bool Ansi;
  int16_t Security;
  PString<25> DataPhone;
};

struct HostConfig {
  int16_t TimeLimit;
  int16_t UserCount;
  CnfUser Users[MaxCnfUsers + 1];  // 1-based: Users[1] to Users[UserCount]
};

extern HostConfig Config;

// Reads CORVENTA.CNF into Config, showing the "Opening" line and the line
// counter at column 25 of statusRow. A missing file ends the program.
void ReadHostConfig(int statusRow);

std::string TrimCrLf(const std::string& text);
std::string NextField(std::string& line);
std::string CutToWidth(const std::string& text, size_t width);
