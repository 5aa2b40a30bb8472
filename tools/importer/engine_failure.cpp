/*
 * Shows a failed engine operation on the console and can end the program after it.
 */
#include "tools/importer/engine_failure.h"

#include "isam/isam.h"
#include "platform/console.h"
#include "platform/process.h"
#include "text/text_ops.h"

namespace importer {

void ShowEngineFailure(const std::string& failedLine) {
  platform::WriteLn(failedLine);
  // The number is read only here, so report before making another engine call.
  platform::WriteLn("IsamErrorNum = " + NumToText(IsamErrorNum, 0));
}

void EndAfterFailure(const std::string& failedLine, bool release, int exitCode) {
  platform::WriteLn();
  ShowEngineFailure(failedLine);
  platform::WriteLn();
  if (release) BTReleaseIsam();
  platform::Halt(exitCode);
}

}  // namespace importer
