/*
 * Keeps the critical-error flags and the handler states, and sets or clears the engine's status
 * globals. Resetting the status leaves the handlers installed.
 */
#include "isam/dos/status.h"

#include "isam/isam.h"

namespace isam {

bool gCriticalError = false;
bool gNetworkCritical = false;
bool IsamUseCommit = true;

namespace {
bool gHandlerInstalled = false;
bool gNetworkHandlerInstalled = false;
}  // namespace

void ResetStatus() {
  IsamSucceeded = true;
  IsamErrorNum = 0;
  IsamDosCode = 0;
  IsamDosCall = 0;
  gCriticalError = false;
  gNetworkCritical = false;
}

// Leaves IsamDosCode and IsamDosCall alone, so the DOS call behind the engine's number can still
// be read.
void Fail(int16_t error) {
  IsamSucceeded = false;
  IsamErrorNum = error;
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
