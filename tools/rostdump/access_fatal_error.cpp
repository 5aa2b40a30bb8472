#include "platform/console.h"
#include "platform/process.h"
#include "tools/rostdump/access_error.h"
#include "tools/rostdump/legacy_data_file.h"

bool AccessInError = false;

void AccessFatalError() {
  // A fatal error inside the exit hook: the box was shown already and the
  // hook must not run a second time.
  if (AccessInError) platform::Halt(0);
  platform::Beep();
  DrawAccessErrorBox(AccessErrorNum);
  platform::FlushConsole();
  platform::ReadKey();
  ClearAfterAccessError();
  if (AccessExitHook != nullptr) {
    AccessInError = true;
    AccessExitHook();
  }
  platform::Halt(0);
}
