#include "tools/rostdump/legacy_access.h"

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/process.h"

bool AccessOk = true;
uint16_t AccessErrorNum = 0;
AccessHook AccessExitHook = nullptr;
bool AccessInError = false;

namespace {

struct AccessErrorEntry {
  uint16_t Code;
  const char* Text;
};

constexpr AccessErrorEntry kAccessErrors[] = {
    {1, "Invalid DOS function code"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {8, "Not enough memory"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {1000, "Record size is greater than MaxDataRecSize"},
    {1001, "Record size is too small"},
    {1002, "Key length is greater than MaxKeyLen"},
    {1003, "Data File created with different record size"},
    {1004, "Index File created with different key or page size"},
    {1005, "Not enough memory for page stack"},
};

// The highest code that DOS and the unit share; above it the unit's codes
// are run-time and unit errors, which no DOS call returns.
constexpr uint16_t kLastSharedDosCode = 17;

// What the unit asks of free memory at start: index pages, their number
// table and the header buffer. Only the header buffer is used by data-file
// operations, but the check stays as it was so that a machine short of
// memory is told so before anything is read.
constexpr int32_t kIndexPagesSize = 6940;
constexpr int32_t kPageTableSize = 20;
constexpr int32_t kUnitMemoryNeed = kIndexPagesSize + kPageTableSize + MaxDataRecSize;

}  // namespace

std::string AccessErrorText(uint16_t code) {
  for (const AccessErrorEntry& e : kAccessErrors) {
    if (e.Code == code) return e.Text;
  }
  return "";
}

uint16_t AccessCodeFromDos(uint16_t dosCode, uint16_t fallback) {
  if (dosCode == platform::kDosOk) return 0;
  if (dosCode == platform::kDosSharingViolation || dosCode == platform::kDosLockViolation) {
    return platform::kDosAccessDenied;
  }
  if (dosCode <= kLastSharedDosCode && !AccessErrorText(dosCode).empty()) return dosCode;
  return fallback;
}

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
