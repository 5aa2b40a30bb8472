// The fault-injection seam of the platform's file operations: a test can
// make the N-th file operation of the process fail with a chosen DOS
// error, or end the process at once at that operation. Compiled into every
// build; inert unless armed.
//
// Armed by the environment variable HALB_FAULT (read at the first counted
// operation, or again by ArmFaultFromEnvironment) or by ArmFault:
//
//   HALB_FAULT="<N>:<code>"   the N-th counted operation does nothing and
//                             returns DOS code <code> (decimal, 1..65535)
//   HALB_FAULT="<N>:exit"     the process ends at the N-th counted
//                             operation, before it does anything, with
//                             _exit(kFaultExitCode): no exit handlers,
//                             no buffers flushed, as if the power went
//
// N counts from 1, from the start of the process or from the last arming.
// An optional letter before N chooses what is counted:
//
//   (none)  every operation that reads or changes a file:
//           DosRead; DosWrite (a write of zero bytes, which cuts the
//           file, too); DosCreate, DosCreateNew, DosDelete, DosRename;
//           DosCommit
//   w       only the operations that change a file: DosWrite (also the
//           cut), DosCreate, DosCreateNew, DosDelete, DosRename
//   l       only the region locks: DosLockRegion and DosUnlockRegion
//   c       only DosCommit (a benchmark counts commits this way)
//
// Never counted: DosOpen, DosClose, DosSeek, DosFileSize, DosDuplicate,
// DosFileExists and the name lookups. Text files (platform/text_file.h)
// go through DosRead and DosWrite and are counted like any other file.
// The fault fires once; later operations run normally.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

constexpr int kFaultExitCode = 86;

enum class FileOpKind : uint8_t { kRead, kChange, kCommit, kLock };

// Called first by every counted operation. Returns 0 to go on, or the DOS
// code the operation must return without doing anything; does not return
// when the plan ends the process here.
uint16_t FaultCheck(FileOpKind kind);

// Arms the seam with a plan written as HALB_FAULT is; an empty plan
// disarms it. False (and disarmed) for a plan that cannot be read.
bool ArmFault(const std::string& plan);
// Reads HALB_FAULT again and restarts the count (a forked child that
// changed the variable calls this).
bool ArmFaultFromEnvironment();
// Operations of the armed kind counted since the arming.
uint64_t FaultCount();

}  // namespace platform
