/*
 * Wraps the platform's DOS file calls so that the engine sees true or false plus its own error
 * number. Most calls take the same path: Record notes the call number, the platform call runs, and
 * Check turns the returned code and any pending critical-error flag into success or Fail. The
 * flags and the recorded call are shared state, so Record has to come before its call and Check
 * right after it. Reads and writes at a position are cut into pieces, and each file record
 * remembers whether it still needs a commit.
 */
#include "isam/dos/dos_layer.h"

#include <algorithm>
#include <memory>
#include <new>

#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/isam.h"
#include "platform/process.h"
#include "platform/region_lock.h"

namespace isam {
namespace {

// Which engine numbers a call's DOS codes map to; every code not named
// becomes 10140.
enum class Mapping { kCreate, kOpen, kHandle, kDelete, kRename };

// The most one positioned transfer moves: a length of 70000 goes as 65520 and then 4480 bytes.
constexpr uint32_t kPieceSize = 65520;
constexpr uint32_t kZeroBlock = 1024;
// Exactly 31 granules of 2048 bytes, so the upper limit is itself a whole number of granules.
constexpr uint32_t kCopyBuffer = 63488;
constexpr uint32_t kCopyGranule = 2048;
constexpr uint8_t kAccessRead = 0;
constexpr uint8_t kAccessReadWrite = 2;

// The same DOS code can mean different engine errors: path not found is kErrPathNotFound on a
// create, but kErrFileNotFound on an open, a delete or a rename.
int16_t MapCode(uint16_t code, Mapping m) {
  switch (m) {
    case Mapping::kCreate:
      if (code == platform::kDosPathNotFound) return kErrPathNotFound;
      if (code == platform::kDosTooManyOpenFiles) return kErrTooManyFiles;
      break;
    case Mapping::kOpen:
      if (code == platform::kDosFileNotFound || code == platform::kDosPathNotFound) {
        return kErrFileNotFound;
      }
      if (code == platform::kDosTooManyOpenFiles) return kErrTooManyFiles;
      if (code == platform::kDosInvalidAccessCode) return kErrBadAccessCode;
      break;
    case Mapping::kHandle:
      if (code == platform::kDosInvalidHandle) return kErrBadHandle;
      break;
    case Mapping::kDelete:
      if (code == platform::kDosFileNotFound || code == platform::kDosPathNotFound) {
        return kErrFileNotFound;
      }
      break;
    case Mapping::kRename:
      if (code == platform::kDosFileNotFound || code == platform::kDosPathNotFound) {
        return kErrFileNotFound;
      }
      // A rename to another device is reported like a missing path.
      if (code == platform::kDosNotSameDevice) return kErrPathNotFound;
      break;
  }
  return kErrDos;
}

// Once a failing DOS code is kept, later calls such as cleanup closes no longer replace the call
// number, so code and call stay a pair.
void Record(uint16_t call) {
  if (IsamDosCode == 0) IsamDosCall = call;
}

// The check after every DOS call: a critical error first, then the code.
// `file` is the file of the call, kept with the first failing code.
bool Check(uint16_t code, Mapping m, const std::string& file) {
  // The network handler sees critical errors first: a drive that is not
  // ready and a temporary condition such as a locked region.
  bool network = NetworkCriticalHandlerInstalled() &&
                 (code == platform::kDosDriveNotReady || code == platform::kDosLockViolation ||
                  code == platform::kDosSharingViolation);
  if (network) gNetworkCritical = true;
  // Drive not ready counts here only when the network handler did not claim it; with neither
  // handler installed it goes on to MapCode as an ordinary code.
  bool driveNotReady =
      !network && code == platform::kDosDriveNotReady && CriticalHandlerInstalled();
  // A pending flag fails the call even when its code is kDosOk. It is cleared here so that it
  // fails one call and not the next one too.
  if (gCriticalError || driveNotReady) {
    gCriticalError = false;
    return Fail(kErrDriveNotReady);
  }
  if (gNetworkCritical) {
    gNetworkCritical = false;
    // A region that another station holds, told apart from a drive that
    // is not ready: only the first makes a shared fileblock busy.
    bool held = code == platform::kDosLockViolation || code == platform::kDosSharingViolation;
    if (held) NoteDosFailure(code, file);
    return Fail(kErrDos);
  }
  if (code == platform::kDosOk) return true;
  NoteDosFailure(code, file);
  return Fail(MapCode(code, m));
}

// Free memory rounded down to whole granules and capped at kCopyBuffer: 5000 bytes free give 4096,
// and 1500 give 0, which CopyFile refuses.
uint32_t CopyBufferSize() {
  int32_t largest = platform::MaxAvail();
  if (largest > static_cast<int32_t>(kCopyBuffer - 1)) return kCopyBuffer;
  return largest < 0 ? 0 : static_cast<uint32_t>(largest) / kCopyGranule * kCopyGranule;
}

// A short read is no error here: just the bytes that arrived are written, and a successful read of
// none marks the end of the file.
bool CopyContent(const IsamFileRec& from, const IsamFileRec& to, char* buffer, uint32_t size) {
  for (;;) {
    uint32_t done = 0;
    if (!FileRead(from, buffer, size, done)) return false;
    if (done == 0) return true;
    if (!FileWrite(to, buffer, done)) return false;
  }
}

// The seek that a positioned transfer stands for: a position no DOS file
// reaches fails as the seek would have.
bool CheckPosition(const IsamFileRec& f, int64_t position) {
  Record(kCallSeek);
  // The last reachable position is 4294967295; the check keeps a negative or larger start from
  // being cut silently by the 32-bit casts of the transfers.
  bool reachable = position >= 0 && position <= UINT32_MAX;
  return Check(reachable ? platform::kDosOk : platform::kDosSeekError, Mapping::kHandle, f.name);
}

bool WritePieceAt(const IsamFileRec& f, int64_t position, const char* piece, uint32_t length) {
  Record(kCallWrite);
  // Set before the write, since a failed or short write may still have changed the file.
  f.uncommitted = true;
  uint32_t done = 0;
  if (!Check(platform::DosWriteAt(f.handle, static_cast<uint32_t>(position), piece, length, done),
             Mapping::kHandle, f.name)) {
    return false;
  }
  // A write can succeed and yet store fewer bytes, so the count is compared as well as the code.
  if (done < length) return Fail(kErrShortWrite);
  return true;
}

}  // namespace

// A name longer than kMaxFileName is cut without an error; two long names alike up to that length
// therefore mean the same file.
IsamFileRec MakeFileRec(const std::string& name) {
  IsamFileRec f;
  f.name = name.substr(0, kMaxFileName);
  return f;
}

// The answer does not pass through Check, so a missing file sets no engine error and a pending
// critical flag stays for the next checked call.
bool FileExists(const std::string& name) {
  Record(kCallGetAttributes);
  return platform::DosFileExists(name);
}

namespace {

// `create` is the platform's create call: a new or emptied file, or one
// that must not exist yet.
bool CreateWith(IsamFileRec& f, uint16_t (*create)(const std::string&, platform::DosHandle&)) {
  platform::DosHandle h = platform::kNoHandle;
  uint16_t code = create(f.name, h);
  if (!Check(code, Mapping::kCreate, f.name)) {
    // Check can fail on a critical flag although the file was opened; the handle is not yet in the
    // record, so it would leak if not closed here.
    if (code == platform::kDosOk) platform::DosClose(h);
    return false;
  }
  f.handle = h;
  f.uncommitted = true;
  return true;
}

}  // namespace

bool FileCreate(IsamFileRec& f) {
  Record(kCallCreate);
  return CreateWith(f, platform::DosCreate);
}

bool FileCreateNew(IsamFileRec& f) {
  Record(kCallCreateNew);
  return CreateWith(f, platform::DosCreateNew);
}

bool FileOpen(IsamFileRec& f, bool shared, bool readOnly) {
  uint8_t mode = readOnly ? kAccessRead : kAccessReadWrite;
  if (shared) mode |= platform::kDenyNone;
  // The access and sharing bits are recorded together with the open call's number.
  Record(kCallOpen | mode);
  platform::DosHandle h = platform::kNoHandle;
  uint16_t code = platform::DosOpen(f.name, mode, h);
  if (!Check(code, Mapping::kOpen, f.name)) {
    if (code == platform::kDosOk) platform::DosClose(h);
    return false;
  }
  f.handle = h;
  // A file opened for writing counts as uncommitted from the start, one opened for reading does
  // not.
  f.uncommitted = !readOnly;
  return true;
}

bool FileClose(IsamFileRec& f) {
  Record(kCallClose);
  uint16_t code = platform::DosClose(f.handle);
  // The handle is given up before the check, so even a failed close leaves no stale handle in the
  // record.
  f.handle = platform::kNoHandle;
  return Check(code, Mapping::kHandle, f.name);
}

// For cleanup after a failure: with neither Record nor Check, the first error stays as it was, and
// a record that is not open is left alone.
void FileCloseQuietly(IsamFileRec& f) {
  if (f.IsOpen()) platform::DosClose(f.handle);
  f.handle = platform::kNoHandle;
}

bool FileDelete(const IsamFileRec& f) {
  Record(kCallDelete);
  return Check(platform::DosDelete(f.name), Mapping::kDelete, f.name);
}

bool FileCommitFolder(const std::string& name) {
  Record(kCallCommit);
  return Check(platform::DosCommitFolder(name), Mapping::kHandle, name);
}

// The record keeps the old name after success; a caller that goes on using it must change the name
// itself.
bool FileRename(const IsamFileRec& f, const std::string& newName) {
  Record(kCallRename);
  return Check(platform::DosRename(f.name, newName.substr(0, kMaxFileName)), Mapping::kRename,
               f.name);
}

bool FileSeek(const IsamFileRec& f, int64_t position) {
  Record(kCallSeek);
  uint32_t at = 0;
  uint16_t code = position < 0 || position > UINT32_MAX
                      ? static_cast<uint16_t>(platform::kDosSeekError)
                      : platform::DosSeek(f.handle, position, platform::kFromStart, at);
  return Check(code, Mapping::kHandle, f.name);
}

// The size is found by seeking to the end, so the file position moves there; a sequential read or
// write afterwards needs a FileSeek first.
bool FileSize(const IsamFileRec& f, uint32_t& size) {
  Record(kCallFileSize);
  return Check(platform::DosSeek(f.handle, 0, platform::kFromEnd, size), Mapping::kHandle, f.name);
}

// Fewer bytes than asked for is still success here, with the number in `done`; FileReadExact is
// the variant that fails on it.
bool FileRead(const IsamFileRec& f, void* buffer, uint32_t count, uint32_t& done) {
  Record(kCallRead);
  done = 0;
  return Check(platform::DosRead(f.handle, buffer, count, done), Mapping::kHandle, f.name);
}

bool FileReadExact(const IsamFileRec& f, void* buffer, uint32_t count) {
  uint32_t done = 0;
  if (!FileRead(f, buffer, count, done)) return false;
  if (done < count) return Fail(kErrShortRead);
  return true;
}

bool FileWrite(const IsamFileRec& f, const void* buffer, uint32_t count) {
  Record(kCallWrite);
  f.uncommitted = true;
  uint32_t done = 0;
  if (!Check(platform::DosWrite(f.handle, buffer, count, done), Mapping::kHandle, f.name))
    return false;
  if (done < count) return Fail(kErrShortWrite);
  return true;
}

bool FileReadAt(const IsamFileRec& f, int64_t position, void* buffer, uint32_t length) {
  if (!CheckPosition(f, position)) return false;
  auto* at = static_cast<char*>(buffer);
  // The body runs once even for length 0, so one platform call is still made and checked. If a
  // later piece fails, the earlier ones are already in the buffer.
  do {
    uint32_t piece = std::min(length, kPieceSize), done = 0;
    Record(kCallRead);
    if (!Check(platform::DosReadAt(f.handle, static_cast<uint32_t>(position), at, piece, done),
               Mapping::kHandle, f.name)) {
      return false;
    }
    if (done < piece) return Fail(kErrShortRead);
    at += piece;
    position += piece;
    length -= piece;
  } while (length > 0);
  return true;
}

bool FileWriteAt(const IsamFileRec& f, int64_t position, const void* buffer, uint32_t length) {
  if (!CheckPosition(f, position)) return false;
  const auto* at = static_cast<const char*>(buffer);
  // A failure in a later piece leaves the earlier pieces written; nothing is undone here.
  do {
    uint32_t piece = std::min(length, kPieceSize);
    if (!WritePieceAt(f, position, at, piece)) return false;
    at += piece;
    position += piece;
    length -= piece;
  } while (length > 0);
  return true;
}

bool FileWriteZeros(const IsamFileRec& f, int64_t position, uint32_t length) {
  static const char kZeros[kZeroBlock] = {};
  if (!CheckPosition(f, position)) return false;
  while (length > 0) {
    // A length of 2500 is written as 1024, 1024 and 452 bytes from the one block; length 0 writes
    // nothing.
    uint32_t piece = std::min(length, kZeroBlock);
    if (!WritePieceAt(f, position, kZeros, piece)) return false;
    position += piece;
    length -= piece;
  }
  return true;
}

namespace {

bool CommitHandle(IsamFileRec& f, bool shared, bool& reopened) {
  reopened = false;
  // A commit that fails is a failed write; only a commit call that the
  // system does not offer falls back to closing a duplicate handle.
  if (IsamUseCommit) {
    Record(kCallCommit);
    uint16_t code = platform::DosCommit(f.handle);
    if (code != platform::kDosInvalidFunction) return Check(code, Mapping::kHandle, f.name);
  }
  Record(kCallDuplicate);
  platform::DosHandle copy = platform::kNoHandle;
  // Closing a duplicate makes DOS write the file out while the original handle stays open. A
  // failed duplication is not an error yet, as reopening may still do.
  if (platform::DosDuplicate(f.handle, copy) == platform::kDosOk) {
    IsamFileRec dup{copy, f.name};
    return FileClose(dup);
  }
  // The reopen below asks for unshared access, so a shared file must not take that way.
  if (shared) return Fail(kErrSharedCommit);
  // Set before the close, so the caller learns that the old handle is gone even when the reopen
  // fails.
  reopened = true;
  return FileClose(f) && FileOpen(f, false, false);
}

}  // namespace

bool FileCommit(IsamFileRec& f, bool shared, bool& reopened) {
  if (!CommitHandle(f, shared, reopened)) return false;
  // Cleared last and only on success: the reopen in CommitHandle sets the mark again through
  // FileOpen.
  f.uncommitted = false;
  return true;
}

bool FileLockRegion(const IsamFileRec& f, uint32_t offset, uint32_t length,
                    uint16_t (*lock)(platform::DosHandle, uint32_t, uint32_t), bool unlock) {
  // `lock` is the platform call to make, for locking or unlocking; `unlock` only selects the
  // number recorded. A refusal is noted but not given to Fail, so the caller decides what it
  // means.
  Record(unlock ? kCallUnlockRegion : kCallLockRegion);
  uint16_t code = lock(f.handle, offset, length);
  if (code == platform::kDosOk) return true;
  NoteDosFailure(code, f.name);
  return false;
}

bool CopyFile(const std::string& source, const std::string& target, bool deleteSource) {
  uint32_t size = CopyBufferSize();
  // Memory that cannot be had ends as a null buffer and kErrCopyMemory instead of an exception,
  // before either file is touched.
  std::unique_ptr<char[]> buffer(size >= kCopyGranule ? new (std::nothrow) char[size] : nullptr);
  if (!buffer) return Fail(kErrCopyMemory);
  IsamFileRec from = MakeFileRec(source), to = MakeFileRec(target);
  if (!FileOpen(from, false, true)) return false;
  if (!FileCreate(to)) {
    // Closed quietly so that the error of the failed create is the one reported.
    FileCloseQuietly(from);
    return false;
  }
  // The copy is on disk before the source can go.
  bool reopened = false;
  bool ok = CopyContent(from, to, buffer.get(), size) && FileCommit(to, false, reopened);
  // The close stands left of && so that both files are closed even when the copy has failed.
  ok = FileClose(from) && ok;
  ok = FileClose(to) && ok;
  // The source goes only after the copy, the commit and both closes have succeeded; on a failure
  // the target stays as far as it was written.
  if (ok && deleteSource) ok = FileDelete(from);
  return ok;
}

}  // namespace isam
