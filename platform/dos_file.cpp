#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/fault_injection.h"
#include "platform/power_cut.h"

namespace platform {
namespace {

constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPrivateFileMode = 0600;

struct ErrnoMapping {
  int err;
  uint16_t dos;
};

// The one table from errno to DOS codes.
constexpr ErrnoMapping kErrnoToDos[] = {
    {ENOENT, kDosFileNotFound},       {ENOTDIR, kDosPathNotFound},
    {ENAMETOOLONG, kDosPathNotFound}, {ELOOP, kDosPathNotFound},
    {EMFILE, kDosTooManyOpenFiles},   {ENFILE, kDosTooManyOpenFiles},
    {EACCES, kDosAccessDenied},       {EPERM, kDosAccessDenied},
    {EISDIR, kDosAccessDenied},       {EROFS, kDosAccessDenied},
    {ETXTBSY, kDosAccessDenied},      {EEXIST, kDosAccessDenied},
    {ENOTEMPTY, kDosAccessDenied},    {EBADF, kDosInvalidHandle},
    {ENOMEM, kDosInsufficientMemory}, {EINVAL, kDosInvalidAccessCode},
    {EXDEV, kDosNotSameDevice},       {ENOMEDIUM, kDosDriveNotReady},
    {ENXIO, kDosDriveNotReady},       {ENODEV, kDosDriveNotReady},
    {ESPIPE, kDosSeekError},          {ENOSPC, kDosDiskFull},
    {EDQUOT, kDosDiskFull},           {EFBIG, kDosDiskFull},
    {EAGAIN, kDosLockViolation},      {EIO, kDosGeneralFailure},
};

// Reads errno, so it must run straight after the failed call, before another library call can
// change it.
uint16_t LastError() {
  return DosErrorFromErrno(errno);
}

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Folds only ASCII letters, whatever the locale: 'a' (97) becomes 'A' (65). Bytes above 7Fh must
// match exactly.
bool SameIgnoringCase(const char* a, const std::string& b) {
  size_t n = std::strlen(a);
  if (n != b.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// ENOENT for a name whose folder is missing is DOS's "path not found".
uint16_t OpenError(const std::string& path) {
  // Saved first, because the lstat in Exists can overwrite errno.
  int err = errno;
  if (err == ENOENT) {
    size_t slash = path.rfind('/');
    // With no folder DATA, "DATA/X.TXT" gives 3; with the folder there it gives 2. A name without
    // a slash, or directly under the root, has no folder to test and keeps 2.
    if (slash != std::string::npos && slash > 0 && !Exists(path.substr(0, slash)))
      return kDosPathNotFound;
  }
  return DosErrorFromErrno(err);
}

// Only the low three bits choose the access, so sharing bits have no effect: 0x42 gives O_RDWR.
// The values 3 to 7 give -1, which no valid flag set here equals.
int AccessFlags(uint8_t mode) {
  switch (mode & 0x07) {
    case kReadOnly:
      return O_RDONLY;
    case kWriteOnly:
      return O_WRONLY;
    case kReadWrite:
      return O_RDWR;
    default:
      return -1;
  }
}

}  // namespace

uint16_t DosErrorFromErrno(int err) {
  for (const auto& m : kErrnoToDos)
    if (m.err == err) return m.dos;
  return kDosGeneralFailure;
}

// An exact match wins, and only then is the folder searched. Just the last part of the name is
// matched ignoring case; the folder part must be spelled as on the host. With no match the
// translated path comes back, so a create uses the caller's spelling and an open reports the
// error.
std::string HostPath(const std::string& name) {
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || Exists(path)) return path;
  size_t slash = path.rfind('/');
  // A slash at index 0 needs its own case: substr(0, 0) would be empty instead of the root.
  std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return path;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return path;
  std::string found;
  while (dirent* entry = readdir(dir)) {
    if (SameIgnoringCase(entry->d_name, base)) {
      found =
          slash == std::string::npos ? entry->d_name : path.substr(0, slash + 1) + entry->d_name;
      // The first match in readdir order wins, and that order is not sorted, so callers cannot
      // count on which of two names differing only in case is found.
      break;
    }
  }
  closedir(dir);
  return found.empty() ? path : found;
}

uint16_t DosCreate(const std::string& name, DosHandle& handle) {
  if (uint16_t fault = FaultCheck(FileOpKind::kChange, name)) return fault;
  std::string path = HostPath(name);
  NoteReplaced(path);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return FaultAfter(OpenError(path));
  handle = fd;
  return FaultAfter(kDosOk);
}

uint16_t DosCreatePrivate(const std::string& name, DosHandle& handle) {
  if (uint16_t fault = FaultCheck(FileOpKind::kChange, name)) return fault;
  std::string path = HostPath(name);
  NoteReplaced(path);
  // A file made here is set to its mode by hand, as the umask may have
  // taken the owner's own bits; one that exists is only truncated. Should
  // another process remove or make the file in between, the other step
  // is tried once more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
    if (fd >= 0) {
      if (fchmod(fd, kPrivateFileMode) != 0) {
        uint16_t code = LastError();
        close(fd);
        return code;
      }
      handle = fd;
      return kDosOk;
    }
    if (errno != EEXIST) return OpenError(path);
    fd = open(path.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    if (fd >= 0) {
      handle = fd;
      return kDosOk;
    }
    if (errno != ENOENT) return OpenError(path);
  }
  return kDosAccessDenied;
}

uint16_t DosCreateNew(const std::string& name, DosHandle& handle) {
  if (uint16_t fault = FaultCheck(FileOpKind::kChange, name)) return fault;
  std::string path = HostPath(name);
  if (Exists(path)) return FaultAfter(kDosFileExists);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return FaultAfter(errno == EEXIST ? kDosFileExists : OpenError(path));
  handle = fd;
  return FaultAfter(kDosOk);
}

// Device and inode together identify a file whatever its name. The handle side follows the open
// file, the name side looks the name up afresh, and a failure of either lookup counts as false.
bool DosIsFileNamed(DosHandle handle, const std::string& name) {
  struct stat open, named;
  if (fstat(handle, &open) != 0 || stat(HostPath(name).c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

uint16_t DosOpen(const std::string& name, uint8_t mode, DosHandle& handle) {
  int flags = AccessFlags(mode);
  if (flags < 0) return kDosInvalidAccessCode;
  if (uint16_t fault = FaultCheck(FileOpKind::kOpen, name)) return fault;
  std::string path = HostPath(name);
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return FaultAfter(kDosAccessDenied);
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return FaultAfter(OpenError(path));
  handle = fd;
  return FaultAfter(kDosOk);
}

uint16_t DosClose(DosHandle handle) {
  if (handle < 0) return kDosInvalidHandle;
  if (uint16_t fault = FaultCheck(FileOpKind::kClose, handle)) return fault;
  NoteClose(handle);
  return FaultAfter(close(handle) == 0 ? kDosOk : LastError());
}

uint16_t DosDelete(const std::string& name) {
  if (uint16_t fault = FaultCheck(FileOpKind::kChange, name)) return fault;
  std::string path = HostPath(name);
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return FaultAfter(kDosAccessDenied);
  NoteReplaced(path);
  return FaultAfter(unlink(path.c_str()) == 0 ? kDosOk : OpenError(path));
}

// A file system that refuses the no-replace form (EINVAL: a FUSE mount of a
// network file system) gets a check of the new name, then a plain rename.
// The check and the rename are two steps, so another process could make a
// file of that name in between; every rename of the engine happens while
// it holds the rebuild lock, which keeps every other station from making,
// renaming or deleting a file of the fileblock, so none does.
// HALB_NO_NOREPLACE=1 takes that way on any file system, for the tests.
uint16_t DosRename(const std::string& oldName, const std::string& newName) {
  if (uint16_t fault = FaultCheck(FileOpKind::kChange, oldName)) return fault;
  std::string from = HostPath(oldName);
  std::string to = HostPath(newName);
  const char* forced = std::getenv("HALB_NO_NOREPLACE");
  int err = EINVAL;
  if (forced == nullptr || std::strcmp(forced, "1") != 0) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
      return FaultAfter(kDosOk);
    err = errno;
  }
  if (err == EEXIST) return FaultAfter(kDosAccessDenied);
  if (err == EINVAL || err == ENOSYS) {
    if (Exists(to)) return FaultAfter(kDosAccessDenied);
    if (rename(from.c_str(), to.c_str()) == 0) return FaultAfter(kDosOk);
    err = errno;
  }
  errno = err;
  return FaultAfter(OpenError(from));
}

uint16_t DosSeek(DosHandle handle, int64_t offset, DosSeekFrom from, uint32_t& position) {
  if (uint16_t fault = FaultCheck(FileOpKind::kSeek, handle)) return fault;
  int whence = from == kFromStart ? SEEK_SET : (from == kFromCurrent ? SEEK_CUR : SEEK_END);
  off_t result = lseek(handle, static_cast<off_t>(offset), whence);
  if (result < 0) return FaultAfter(LastError());
  position = static_cast<uint32_t>(result);
  return FaultAfter(kDosOk);
}

// Leaves the file position at the end; seek again before the next sequential read or write.
uint16_t DosFileSize(DosHandle handle, uint32_t& size) {
  return DosSeek(handle, 0, kFromEnd, size);
}

namespace {

// Repeats a read or write call (given the bytes moved so far, it moves the
// rest) until `count` bytes are moved, a call moves none (the end of the
// file) or it fails. A full disk or a file-size limit ends a write with the
// short count, as DOS reports it, not with an error.
template <typename Call>
uint16_t MoveAll(Call call, uint32_t count, uint32_t& done, bool writing) {
  // `done` is both the progress and the offset of the next call: for 1000 bytes, a call that moves
  // 600 is followed by one for the remaining 400. An interrupted call is repeated with `done`
  // unchanged.
  while (done < count) {
    ssize_t n = call(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // If 300 of 512 bytes fit, the next call fails and the result is success with `done` at 300.
      // Callers must therefore compare `done` with `count`, not just test the code.
      if (writing && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) return kDosOk;
      return LastError();
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return kDosOk;
}

}  // namespace

uint16_t DosRead(DosHandle handle, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (uint16_t fault = FaultCheck(FileOpKind::kRead, handle)) return fault;
  char* p = static_cast<char*>(buffer);
  return FaultAfter(
      MoveAll([&](uint32_t at) { return read(handle, p + at, count - at); }, count, done, false));
}

uint16_t DosWrite(DosHandle handle, const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (uint16_t fault = FaultCheck(FileOpKind::kChange, handle)) return fault;
  NoteWrite(handle, -1, count);
  if (count == 0) {
    off_t here = lseek(handle, 0, SEEK_CUR);
    if (here < 0 || ftruncate(handle, here) != 0) return FaultAfter(LastError());
    return FaultAfter(kDosOk);
  }
  const char* p = static_cast<const char*>(buffer);
  return FaultAfter(
      MoveAll([&](uint32_t at) { return write(handle, p + at, count - at); }, count, done, true));
}

uint16_t DosReadAt(DosHandle handle, uint32_t position, void* buffer, uint32_t count,
                   uint32_t& done) {
  done = 0;
  if (uint16_t fault = FaultCheck(FileOpKind::kRead, handle)) return fault;
  char* p = static_cast<char*>(buffer);
  return FaultAfter(
      MoveAll([&](uint32_t at) { return pread(handle, p + at, count - at, off_t{position} + at); },
              count, done, false));
}

uint16_t DosWriteAt(DosHandle handle, uint32_t position, const void* buffer, uint32_t count,
                    uint32_t& done) {
  done = 0;
  if (uint16_t fault = FaultCheck(FileOpKind::kChange, handle)) return fault;
  if (count > 0) NoteWrite(handle, position, count);
  const char* p = static_cast<const char*>(buffer);
  return FaultAfter(
      MoveAll([&](uint32_t at) { return pwrite(handle, p + at, count - at, off_t{position} + at); },
              count, done, true));
}

uint16_t DosCommit(DosHandle handle) {
  if (uint16_t fault = FaultCheck(FileOpKind::kCommit, handle)) return fault;
  if (fsync(handle) != 0) {
    // A file that cannot be synchronised: the commit call is not offered.
    return FaultAfter(errno == EINVAL ? kDosInvalidFunction : LastError());
  }
  NoteCommit(handle);
  return FaultAfter(kDosOk);
}

// Counted on the folder, so that a plan aimed at a file passes it over.
uint16_t DosCommitFolder(const std::string& name) {
  std::string path = HostPath(name);
  size_t slash = path.rfind('/');
  std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  if (uint16_t fault = FaultCheck(FileOpKind::kCommit, folder)) return fault;
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return OpenError(folder);
  uint16_t code = fsync(fd) == 0 || errno == EINVAL ? kDosOk : LastError();
  close(fd);
  return code;
}

uint16_t DosDuplicate(DosHandle handle, DosHandle& copy) {
  if (uint16_t fault = FaultCheck(FileOpKind::kOpen, handle)) return fault;
  int fd = fcntl(handle, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return FaultAfter(LastError());
  NoteDuplicate(fd);
  copy = fd;
  return FaultAfter(kDosOk);
}

// stat follows links, so a link to a regular file counts; folders and devices do not.
bool DosFileExists(const std::string& name) {
  struct stat st;
  return stat(HostPath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace platform
