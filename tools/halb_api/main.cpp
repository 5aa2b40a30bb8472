// HALB_API: hands service requests from a batch file or the command line to
// the running host through the request file HALB_API.DAT, and ends with an
// exit code the batch file can test.
#include <string>

#include "platform/console.h"
#include "platform/process.h"
#include "text/text_ops.h"
#include "tools/halb_api/failure.h"
#include "tools/halb_api/help.h"
#include "tools/halb_api/request_file.h"
#include "tools/halb_api/requests.h"

namespace {

using namespace halb_api;

// Replaces the file with the built-in record, reading nothing first.
[[noreturn]] void InitRequestFile(const std::string& fileName) {
  if (!AccessRequestFile(kWriteMode, fileName)) FailCannotCreate(fileName, kExitCannotInit);
  platform::Halt(kExitOk);
}

// Reads the file, stores the new request line, checks every request and
// writes the record back. Every failure before the write leaves the file as
// it was.
[[noreturn]] void RunRequests(const std::string& fileName) {
  ClearRequestRec();
  if (!AccessRequestFile(kReadMode, fileName)) FailCannotRead(fileName);
  if (!RequestVersionOk()) FailVersionMismatch(fileName, Request.Version);
  StoreRequests();
  if (!AccessRequestFile(kWriteMode, fileName)) {
    FailCannotCreate(fileName, kExitCannotWriteBack);
  }
  platform::Halt(kExitOk);
}

}  // namespace

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
  platform::UseStandardHandles();
  platform::CtrlBreakOff();
  if (platform::ArgumentCount() == 0) ShowHelp();
  const std::string fileName = RequestFileName(platform::ProgramPath());
  if (UpperCaseText(platform::Argument(1)) == "INIT") InitRequestFile(fileName);
  RunRequests(fileName);
}
