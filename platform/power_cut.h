// The undo log behind the fault seam's power cut (the model is stated in
// platform/fault_injection.h). Kept only while a cut or torn plan is armed;
// the file operations of dos_file.cpp report to it before they act. A
// build without the fault seam has no log: the reports are empty inline
// functions.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

#if defined(HALB_FAULT_SEAM)

// Starts keeping the log afresh, or stops and forgets it.
void PowerCutKeep(bool keep);

// Before a write of `count` bytes to `fd` at `offset` (-1: the file
// position); a count of 0 is the cut of the file at that offset.
void NoteWrite(int fd, int64_t offset, uint32_t count);
// After a successful commit of the file of `fd`.
void NoteCommit(int fd);
// After DosDuplicate made `copy`, and before `fd` is closed: closing a
// duplicate commits the file.
void NoteDuplicate(int copy);
void NoteClose(int fd);
// Before the file at `path` is cut by a create or deleted: what was kept
// for it is past taking back.
void NoteReplaced(const std::string& path);

// Puts the kept bytes back (the last write of each file torn, when `torn`)
// and ends the process with kFaultExitCode.
[[noreturn]] void CutPower(bool torn);

#else

inline void NoteWrite(int, int64_t, uint32_t) {}
inline void NoteCommit(int) {}
inline void NoteDuplicate(int) {}
inline void NoteClose(int) {}
inline void NoteReplaced(const std::string&) {}

#endif

}  // namespace platform
