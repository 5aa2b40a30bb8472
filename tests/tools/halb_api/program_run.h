// Running the built HALB_API in temporary folders, and the request file as
// bytes.
#pragma once

#include <string>
#include <vector>

namespace halb_api_test {

struct RunOptions {
  std::string program;            // the file executed
  std::string argv0;              // empty: the same as `program`
  std::vector<std::string> args;  // without the program itself
  std::string folder;             // the current folder of the run
  std::string input;              // the bytes on standard input, then its end
  std::string pathVariable;       // PATH of the run; empty: inherited
  long fileSizeLimit = -1;        // bytes a file may grow to; -1: no limit
};

struct RunResult {
  int exitCode = -1;   // 128 + signal number when a signal ended it
  std::string output;  // every byte written to standard output
};

RunResult RunProgram(const RunOptions& options);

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
