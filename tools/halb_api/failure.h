// HALB_API's exit codes and its failure messages. A batch file tests the
// exit code, so the numbers are fixed.
#pragma once

#include <cstdint>
#include <string>

namespace halb_api {

enum ExitCode : int {
  kExitOk = 0,
  kExitHelpShown = 1,
  kExitCannotInit = 2,
  kExitCannotRead = 3,
  kExitVersionMismatch = 4,
  kExitCannotWriteBack = 5,
  kExitUnsupportedService = 6,
};

// Each writes one empty line and its message, the bell at the end of the
// message's last line, and ends the program with its exit code.
[[noreturn]] void FailCannotCreate(const std::string& fileName, ExitCode code);
[[noreturn]] void FailCannotRead(const std::string& fileName);
[[noreturn]] void FailVersionMismatch(const std::string& fileName, uint8_t version);
[[noreturn]] void FailUnsupportedService(uint8_t service);

}  // namespace halb_api
