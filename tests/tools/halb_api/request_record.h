// The built HALB_API installed in a folder of its own, and the request
// file as bytes.
#pragma once

#include <string>
#include <vector>

namespace halb_api_test {

// Copies the built program into `folder` as "halb_api"; returns its path.
std::string InstallProgram(const std::string& folder);

// The record INIT writes, byte by byte: Version 12, Reserved 0, services 1
// to 9 and 11 to 21 accepted, 10 and 22 to 25 not, an empty request line.
std::string BuiltInFile();
// `file` with its request line replaced the way a request run stores it:
// the length byte and the new characters; older characters past the new
// length stay.
std::string WithRequestLine(std::string file, const std::string& line);

constexpr size_t kVersionOffset = 0;
constexpr size_t kReservedOffset = 1;
constexpr size_t kFlagsOffset = 2;  // service n at kFlagsOffset + n - 1
constexpr size_t kLineLengthOffset = 27;
constexpr size_t kLineOffset = 28;
constexpr size_t kRecordSize = 155;

// What a failure writes: an empty line, then the lines, the bell at the end
// of the last one.
std::string FailureOutput(const std::vector<std::string>& lines);

}  // namespace halb_api_test
