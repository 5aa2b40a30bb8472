// The fault-injection seam of the platform's file operations: a test can
// make the N-th file operation of the process fail with a chosen DOS
// error, end the process at once at that operation, cut the power there,
// or freeze the process right after it. Inert unless armed.
//
// Only a build that asks for it carries the seam (HALB_FAULT_SEAM: the
// builds of the tests and benchmarks); there the definition HALB_FAULT_SEAM
// reaches every user of the platform library. Without it the hooks below
// are empty inline functions, the arming calls are not declared (a test or
// benchmark that arms the seam does not compile there), HALB_FAULT is never
// read, and every file operation goes straight to the operating system, as
// in the shipped programs.
//
// Armed by the environment variable HALB_FAULT (read at the first counted
// operation, or again by ArmFaultFromEnvironment) or by ArmFault. A plan
// reads [letter]N[+]:what[@name]:
//
//   <N>:<code>   the N-th counted operation does nothing and returns DOS
//                code <code> (decimal, 1..65535)
//   <N>:exit     the process ends at the N-th counted operation, before it
//                does anything, with _exit(kFaultExitCode): no exit
//                handlers, no buffers flushed; every write made so far
//                stays in the files
//   <N>:cut      the power fails at the N-th counted operation: every write
//                not yet committed is taken back out of the files (see
//                below), then the process ends as with exit
//   <N>:torn     as cut, but the last uncommitted write of each file is
//                torn instead of lost: its sectors before the last 512-byte
//                sector boundary inside it stay written (a write within one
//                sector stays whole), the rest of it and every earlier
//                uncommitted write of the file are taken back
//   <N>:stop     the process stops itself (SIGSTOP) right after the N-th
//                counted operation has succeeded, before it returns; a
//                failed N-th operation hands the stop on to the next counted
//                one. The process holds what that operation took (a region
//                lock, a file made) and nothing after it has happened; a
//                test waits for the stop (waitpid with WUNTRACED), works
//                beside the frozen process and lets it go on with SIGCONT
//   <N>+:<code>  the N-th and every later counted operation fail
//   ...@<name>   only operations on the file of that name count (its last
//                path part, ignoring ASCII case: "w1+:29@USRSFIL.DAT" fails
//                every change of the data file, "l1:stop@USRSFIL.DIA" stops
//                after the first region lock of the DIA file; a rename
//                counts for its old name)
//
// N counts from 1, from the start of the process or from the last arming.
// An optional letter before N chooses what is counted:
//
//   (none)  every operation that reads or changes a file:
//           DosRead, DosReadAt; DosWrite (a write of zero bytes, which
//           cuts the file, too), DosWriteAt; DosCreate, DosCreateNew,
//           DosDelete, DosRename; DosCommit, DosCommitFolder (aimed at
//           the folder, not at a file)
//   a       all of those, and DosOpen, DosDuplicate, DosSeek (DosFileSize
//           too) and DosClose
//   w       only the operations that change a file: DosWrite (also the
//           cut), DosWriteAt, DosCreate, DosCreateNew, DosDelete, DosRename
//   p       the changes and the commits: every point where what a power
//           cut leaves can differ (a cut between two commits of different
//           files too)
//   l       only the region locks: DosLockRegion and DosUnlockRegion
//   r       the region locks and the shared marks (DosShareRegion): every
//           call that takes or lets go of a byte range
//   c       only DosCommit and DosCommitFolder (a benchmark counts commits
//           this way)
//
// Never counted: DosFileExists and the name lookups. Text files
// (platform/text_file.h) go through the same calls and are counted like
// any other file. The fault fires once unless the plan says "+"; later
// operations run normally.
//
// The model of the disk behind cut and torn, kept from the arming on (what
// was written before the arming counts as on disk):
//  1. The platform writes to the real file at once, so the program behaves
//     exactly as unarmed until the cut; for each write (and each cut of a
//     file by a zero-byte write) it keeps the bytes and the file size from
//     before, per file (per inode, whatever handle or name reached it).
//  2. A commit of a file (DosCommit, or the close of a handle made by
//     DosDuplicate: the DOS commit by duplicate-and-close) puts every write
//     made to it so far on disk: its kept bytes are dropped. A plain close
//     commits nothing.
//  3. Creates, deletes and renames are on disk at once, in the order made,
//     as the journaled metadata of a Linux file system in ordered mode
//     reaches the disk before the data written into the files after it (a
//     commit of any file puts the metadata before it on disk there; a
//     folder commit, the portable form, changes nothing in this model). So
//     a file created and never committed is there, empty; a file cut by
//     DosCreate stays cut; a deleted file stays deleted, and a renamed one
//     keeps its uncommitted writes under its new name.
//  4. At the cut the kept bytes are put back, newest first, and each file
//     gets back its size from before its first uncommitted change.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

constexpr int kFaultExitCode = 86;

enum class FileOpKind : uint8_t { kRead, kChange, kCommit, kLock, kMark, kOpen, kSeek, kClose };

#if defined(HALB_FAULT_SEAM)

// Called first by every counted operation. Returns 0 to go on, or the DOS
// code the operation must return without doing anything; does not return
// when the plan ends the process here. The operation works on the file of
// `handle` or on the file `name`.
uint16_t FaultCheck(FileOpKind kind, int handle);
uint16_t FaultCheck(FileOpKind kind, const std::string& name);
// Called last by every counted operation with the code it returns, which
// it gives back; a stop plan stops the process here.
uint16_t FaultAfter(uint16_t result);

// Arms the seam with a plan written as HALB_FAULT is; an empty plan
// disarms it. False (and disarmed) for a plan that cannot be read.
bool ArmFault(const std::string& plan);
// Reads HALB_FAULT again and restarts the count (a forked child that
// changed the variable calls this).
bool ArmFaultFromEnvironment();
// Operations of the armed kind counted since the arming.
uint64_t FaultCount();

#else

inline uint16_t FaultCheck(FileOpKind, int) {
  return 0;
}
inline uint16_t FaultCheck(FileOpKind, const std::string&) {
  return 0;
}
inline uint16_t FaultAfter(uint16_t result) {
  return result;
}

#endif

}  // namespace platform
