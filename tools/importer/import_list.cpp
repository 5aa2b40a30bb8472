// The text list of an import run: its open and the check after reading it.
#include "platform/console.h"
#include "platform/process.h"
#include "text/text_ops.h"
#include "tools/importer/import_steps.h"

namespace importer {
namespace {

bool listReadFailed = false;

}  // namespace

void OpenImportList(platform::TextFile& list, const char* name, const char* notFoundLine) {
  if (list.OpenRead(name) == 0) return;
  platform::WriteLn();
  platform::WriteLn(notFoundLine);
  platform::Halt(kExitFailed);
}

void CheckListRead(platform::TextFile& list, const char* name) {
  const uint16_t error = list.TakeError();
  if (error == 0) return;
  listReadFailed = true;
  platform::WriteLn();
  platform::WriteLn(std::string("Error reading ") + name + ": DOS error " + NumToText(error, 0));
}

int ImportExitCode() {
  return listReadFailed ? kExitFailed : kExitDone;
}

}  // namespace importer
