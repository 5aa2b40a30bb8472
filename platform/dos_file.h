// DOS file services over POSIX.
//
// Every operation returns the DOS error code the DOS call would have given:
// 0 for success, else 2 file not found, 3 path not found, 4 too many open
// files, 5 access denied, 6 invalid handle, 12 invalid access code, 17 not the
// same device, 21 drive not ready, 29 write fault, 30 read fault, 33 lock
// violation, 39 disk full, 80 file exists. Names are case-insensitive the way
// DOS names are, and "\" separates folders like "/".
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using DosHandle = int;
constexpr DosHandle kNoHandle = -1;

// DOS error codes used by the layers above.
constexpr uint16_t kDosOk = 0;
constexpr uint16_t kDosInvalidFunction = 1;
constexpr uint16_t kDosFileNotFound = 2;
constexpr uint16_t kDosPathNotFound = 3;
constexpr uint16_t kDosTooManyOpenFiles = 4;
constexpr uint16_t kDosAccessDenied = 5;
constexpr uint16_t kDosInvalidHandle = 6;
constexpr uint16_t kDosInsufficientMemory = 8;
constexpr uint16_t kDosInvalidAccessCode = 12;
constexpr uint16_t kDosNotSameDevice = 17;
constexpr uint16_t kDosWriteProtected = 19;
constexpr uint16_t kDosDriveNotReady = 21;
constexpr uint16_t kDosSeekError = 25;
constexpr uint16_t kDosWriteFault = 29;
constexpr uint16_t kDosReadFault = 30;
constexpr uint16_t kDosGeneralFailure = 31;
constexpr uint16_t kDosSharingViolation = 32;
constexpr uint16_t kDosLockViolation = 33;
constexpr uint16_t kDosDiskFull = 39;
constexpr uint16_t kDosFileExists = 80;

// Open modes, as the low bits of the DOS open mode byte.
enum DosAccess : uint8_t { kReadOnly = 0, kWriteOnly = 1, kReadWrite = 2 };
// Sharing modes, as bits 4 to 6 of the DOS open mode byte.
enum DosShare : uint8_t {
  kShareCompat = 0x00,
  kDenyAll = 0x10,
  kDenyWrite = 0x20,
  kDenyRead = 0x30,
  kDenyNone = 0x40,
};

enum DosSeekFrom : uint8_t { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };

// The DOS code for an errno value.
uint16_t DosErrorFromErrno(int err);

// The name of the file that a DOS program naming `name` means: "\" becomes
// "/", and when no file of exactly that name exists but one in the same
// folder matches it ignoring ASCII case, that file's path.
std::string HostPath(const std::string& name);

// Creates or truncates `name` and opens it for reading and writing.
uint16_t DosCreate(const std::string& name, DosHandle& handle);
// As DosCreate, for a file that only its owner may read: a file it makes
// gets mode 0600 whatever the umask, a file it truncates keeps its mode.
uint16_t DosCreatePrivate(const std::string& name, DosHandle& handle);
// Creates `name` only when no such file exists (80 otherwise).
uint16_t DosCreateNew(const std::string& name, DosHandle& handle);
// Opens an existing file; `mode` is a DosAccess ored with a DosShare.
uint16_t DosOpen(const std::string& name, uint8_t mode, DosHandle& handle);
uint16_t DosClose(DosHandle handle);
uint16_t DosDelete(const std::string& name);
// Fails with 5 when a file of the new name exists: never replaces it.
// Where the file system has no rename that refuses to replace, the name is
// checked first, which is safe only while no other process can make it in
// between (the engine renames only under its rebuild lock).
uint16_t DosRename(const std::string& oldName, const std::string& newName);
uint16_t DosSeek(DosHandle handle, int64_t offset, DosSeekFrom from, uint32_t& position);
uint16_t DosFileSize(DosHandle handle, uint32_t& size);
uint16_t DosRead(DosHandle handle, void* buffer, uint32_t count, uint32_t& done);
// A write of zero bytes cuts the file at the current position.
uint16_t DosWrite(DosHandle handle, const void* buffer, uint32_t count, uint32_t& done);
// Positioned forms: one call, the file position left as it was. A read
// past the end gives a short count; a write reports a full disk as
// DosWrite does (a short count) but never cuts the file. The fault seam
// counts them as it counts DosRead and DosWrite.
uint16_t DosReadAt(DosHandle handle, uint32_t position, void* buffer, uint32_t count,
                   uint32_t& done);
uint16_t DosWriteAt(DosHandle handle, uint32_t position, const void* buffer, uint32_t count,
                    uint32_t& done);
uint16_t DosCommit(DosHandle handle);
// Commits the folder that holds `name`: the creates, renames and deletes
// made in it reach the disk. Files made under other names and renamed into
// place are durable only after it. The fault seam counts it as a commit.
uint16_t DosCommitFolder(const std::string& name);
uint16_t DosDuplicate(DosHandle handle, DosHandle& copy);
// True while `handle` is open on the file that `name` names now: false once
// the file was deleted or another file took its name. A lock file is
// checked this way after its lock is taken.
bool DosIsFileNamed(DosHandle handle, const std::string& name);
// True when `name` names an existing file (not a folder).
bool DosFileExists(const std::string& name);

}  // namespace platform
