/*
 * Composes HALB_API's failure messages and ends the program with them. The public functions only
 * build the text and choose or pass on the exit code; all go through Fail, which writes the lines
 * and halts, so no caller gets control back.
 */
#include "tools/halb_api/failure.h"

#include <initializer_list>

#include "platform/console.h"
#include "platform/process.h"
#include "tools/halb_api/version.h"

namespace halb_api {

namespace {

constexpr char kBell[] = "\a";

[[noreturn]] void Fail(std::initializer_list<std::string> lines, ExitCode code) {
  platform::WriteLn();
  size_t remaining = lines.size();
  for (const std::string& line : lines) {
    // The count drops before the test: three lines give 2, 1 and 0, so only the third gets the
    // bell.
    platform::WriteLn(--remaining == 0 ? line + kBell : line);
  }
  platform::Halt(code);
}

}  // namespace

void FailCannotCreate(const std::string& fileName, ExitCode code) {
  Fail({"HALB_API - cannot create " + fileName}, code);
}

void FailCannotRead(const std::string& fileName) {
  Fail({"HALB_API - cannot read " + fileName, "", "Type \"HALB_API init\" to initialize"},
       kExitCannotRead);
}

void FailVersionMismatch(const std::string& fileName, uint8_t version) {
  Fail({"HALB_API - version mismatch " + fileName + " (Ver " + std::to_string(version) + "." +
        std::to_string(kVersionMinor) + ")"},
       kExitVersionMismatch);
}

void FailUnsupportedService(uint8_t service) {
  Fail({"HALB_API - unsupported service " + std::to_string(service)}, kExitUnsupportedService);
}

}  // namespace halb_api
