#include "tools/rostdump/legacy_access.h"

#include "platform/console.h"
#include "platform/process.h"
#include "tools/rostdump/access_error_box.h"

bool AccessOk = true;
uint16_t AccessErrorNum = 0;
AccessHook AccessExitHook = nullptr;
bool AccessInError = false;

namespace {

// What the unit asks of free memory at start: index pages, their number
// table and the header buffer. Only the header buffer is used by data-file
// operations, but the check stays as it was so that a machine short of
// memory is told so before anything is read.
constexpr int32_t kIndexPagesSize = 6940;
constexpr int32_t kPageTableSize = 20;
constexpr int32_t kUnitMemoryNeed = kIndexPagesSize + kPageTableSize + MaxDataRecSize;

}  // namespace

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

void LegacyAccessStart() {
  AccessOk = true;
  AccessErrorNum = 0;
  AccessExitHook = nullptr;
  AccessInError = false;
  if (platform::MemAvail() < kUnitMemoryNeed) {
    AccessErrorNum = kAccessNoMemory;
    AccessFatalError();
  }
}
