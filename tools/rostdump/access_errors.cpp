#include "tools/rostdump/access_errors.h"

#include "platform/dos_file.h"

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
