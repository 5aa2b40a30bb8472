#include "isam/dos/status.h"

#include "isam/isam.h"

namespace isam {

bool gCriticalError = false;
bool gNetworkCritical = false;
bool IsamUseCommit = true;

namespace {
// Built at its first use: the unit start of the engine resets the status
// before the globals of this file may have been constructed.
std::string& FailureFile() {
  static std::string file;
  return file;
}
int16_t gDosFailureCode = 0;  // the code noted with the file
bool gHandlerInstalled = false;
bool gNetworkHandlerInstalled = false;
}  // namespace

void ResetStatus() {
  IsamSucceeded = true;
  IsamErrorNum = 0;
  IsamDosCode = 0;
  IsamDosCall = 0;
  FailureFile().clear();
  gCriticalError = false;
  gNetworkCritical = false;
}

void NoteDosFailure(uint16_t code, const std::string& file) {
  if (IsamDosCode != 0) return;
  IsamDosCode = static_cast<int16_t>(code);
  gDosFailureCode = IsamDosCode;
  FailureFile() = file;
}

// A step that sets IsamDosCode itself, or clears it to try again, leaves
// the noted file behind: it names the failure only while the code is its own.
const std::string& DosFailureFile() {
  static const std::string kNone;
  return IsamDosCode != 0 && IsamDosCode == gDosFailureCode ? FailureFile() : kNone;
}

void SetError(int16_t error) {
  IsamSucceeded = false;
  IsamErrorNum = error;
}

bool Fail(int16_t error) {
  SetError(error);
  return false;
}

void InstallCriticalHandler() {
  gHandlerInstalled = true;
}
void RestoreCriticalHandler() {
  gHandlerInstalled = false;
}
bool CriticalHandlerInstalled() {
  return gHandlerInstalled;
}

void InstallNetworkCriticalHandler() {
  gNetworkHandlerInstalled = true;
}
void RestoreNetworkCriticalHandler() {
  gNetworkHandlerInstalled = false;
}
bool NetworkCriticalHandlerInstalled() {
  return gNetworkHandlerInstalled;
}

}  // namespace isam
