// The engine's DOS file layer: every file access of the engine goes through
// these steps. Each records the DOS call it issues (IsamDosCall, and the
// first failing code in IsamDosCode), turns a critical error into 10110,
// and on failure sets IsamSucceeded false with the engine's number for the
// DOS code. All return true on success.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_file.h"

namespace isam {

constexpr size_t kMaxFileName = 64;

// One DOS file: its handle (kNoHandle while closed) and name.
struct IsamFileRec {
  platform::DosHandle handle = platform::kNoHandle;
  std::string name;
  // Something may not be on the disk yet: set by every write, and by a
  // create or an open for writing (what earlier handles wrote may not have
  // been committed); cleared by a commit.
  mutable bool uncommitted = false;
  bool IsOpen() const { return handle != platform::kNoHandle; }
};

// A closed file record, the name cut to 64 characters.
IsamFileRec MakeFileRec(const std::string& name);

bool FileExists(const std::string& name);
bool FileCreate(IsamFileRec& f);
// Creates the file only when none of its name exists: 10140 with the DOS
// code 80 (file exists) otherwise.
bool FileCreateNew(IsamFileRec& f);
// Read-only opens use access 0, others 2; shared adds deny-none.
bool FileOpen(IsamFileRec& f, bool shared, bool readOnly);
bool FileClose(IsamFileRec& f);
// Closes the file if it is open, recording no call and setting no error:
// what a failed step takes back must not hide the failure it reports.
void FileCloseQuietly(IsamFileRec& f);
bool FileDelete(const IsamFileRec& f);
bool FileRename(const IsamFileRec& f, const std::string& newName);
// Commits the folder of the file `name`: its creates, renames and deletes.
bool FileCommitFolder(const std::string& name);
bool FileSeek(const IsamFileRec& f, int64_t position);
// Leaves the position at the end of the file.
bool FileSize(const IsamFileRec& f, uint32_t& size);
bool FileRead(const IsamFileRec& f, void* buffer, uint32_t count, uint32_t& done);
// Fewer bytes than asked fail with 10070.
bool FileReadExact(const IsamFileRec& f, void* buffer, uint32_t count);
// Fewer bytes written than asked fail with 10075; a count of 0 cuts the
// file at the current position.
bool FileWrite(const IsamFileRec& f, const void* buffer, uint32_t count);
bool FileReadAt(const IsamFileRec& f, int64_t position, void* buffer, uint32_t length);
bool FileWriteAt(const IsamFileRec& f, int64_t position, const void* buffer, uint32_t length);
bool FileWriteZeros(const IsamFileRec& f, int64_t position, uint32_t length);
// Makes the file's data reach the disk. When no spare handle exists, a
// shared file fails with 10150 and any other file is closed and opened
// again for reading and writing; `reopened` then says so.
bool FileCommit(IsamFileRec& f, bool shared, bool& reopened);
// A region lock or unlock through a network driver's platform call:
// records the call and, on failure, the DOS code in IsamDosCode, but sets
// no error number (the lock protocol chooses it).
bool FileLockRegion(const IsamFileRec& f, uint32_t offset, uint32_t length,
                    uint16_t (*lock)(platform::DosHandle, uint32_t, uint32_t), bool unlock);
// Copies `source` to `target` (created or replaced), then deletes the
// source when asked. Not enough memory for a 2048-byte buffer: 10420.
bool CopyFile(const std::string& source, const std::string& target, bool deleteSource);

}  // namespace isam
