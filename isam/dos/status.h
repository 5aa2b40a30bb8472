// The status globals' reset and failure steps, and the critical-error
// state that turns a drive-not-ready condition into an ordinary failure.
#pragma once

#include <cstdint>
#include <string>

namespace isam {

// The DOS function (AX value) of each call the file layer issues.
enum DosCall : uint16_t {
  kCallCreate = 0x3C00,
  kCallOpen = 0x3D00,  // ored with the open mode
  kCallClose = 0x3E00,
  kCallRead = 0x3F00,
  kCallWrite = 0x4000,
  kCallDelete = 0x4100,
  kCallSeek = 0x4200,
  kCallFileSize = 0x4202,
  kCallGetAttributes = 0x4300,
  kCallDuplicate = 0x4500,
  kCallRename = 0x5600,
  kCallCreateNew = 0x5B00,
  kCallLockRegion = 0x5C00,
  kCallUnlockRegion = 0x5C01,
  kCallCommit = 0x6800,
};

// IsamSucceeded true, the numbers 0, no failed file, both critical flags
// clear.
void ResetStatus();
// IsamDosCode := code and the file of the call := file, unless a DOS call
// of this operation failed before: the first failure is the one reported.
void NoteDosFailure(uint16_t code, const std::string& file);
// The file of the DOS call whose code IsamDosCode holds; "" when none
// failed or the code was not noted with a file.
const std::string& DosFailureFile();
// IsamSucceeded false and IsamErrorNum := error.
void SetError(int16_t error);
// SetError, and false: a step that reports its failure through the status
// ends with `return Fail(error);`.
[[nodiscard]] bool Fail(int16_t error);

// Set by the critical-error handler, consumed by the next DOS-call check.
extern bool gCriticalError;
// Set by a network critical-error handler, consumed the same way.
extern bool gNetworkCritical;
// Whether commit tries the DOS commit function first.
extern bool IsamUseCommit;

// The critical-error handler of the engine: installed at unit start and
// restored by the exit procedure. Off DOS the platform reports a drive
// that is not ready as DOS code 21, which the handler turns into the
// critical-error flag while it is installed.
void InstallCriticalHandler();
void RestoreCriticalHandler();
bool CriticalHandlerInstalled();
// The network critical-error handler of the file-sharing network types,
// in front of the engine's: a drive that is not ready or a temporary
// condition (a locked region) sets the network critical flag, so that
// the call fails with 10140.
void InstallNetworkCriticalHandler();
void RestoreNetworkCriticalHandler();
bool NetworkCriticalHandlerInstalled();

}  // namespace isam
