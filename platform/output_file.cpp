/*
 * Builds a file under a private name and puts it in its final place by a rename. CreatePrivateFile
 * makes it empty, the caller fills it, CopyFileMode can set its permissions, SyncFileAt flushes it
 * and MoveIntoPlace renames it. The flush belongs before the rename, so that the final name does
 * not reach the disk ahead of the data.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_file.h"

namespace platform {
namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
constexpr mode_t kPermissionBits = 07777;
constexpr int kNewNameTries = 100;

std::string FolderOf(const std::string& path) {
  // "out/a" gives "out", "a" gives "." and "/a" gives "/", where the bare substring would be
  // empty.
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

uint16_t SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  int rc = fsync(fd);
  // Saved first, because close may overwrite errno.
  int err = errno;
  close(fd);
  return rc == 0 ? kDosOk : DosErrorFromErrno(err);
}

}  // namespace

PathKind KindOfPath(const std::string& path, bool& link) {
  struct stat st;
  // lstat examines the name itself and stat follows it, so a dangling link sets `link` and still
  // returns kMissing.
  link = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (stat(path.c_str(), &st) != 0) return PathKind::kMissing;
  if (S_ISREG(st.st_mode)) return PathKind::kRegular;
  if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
  return PathKind::kOther;
}

std::string LinkTarget(const std::string& path) {
  char buffer[4096];
  ssize_t length = readlink(path.c_str(), buffer, sizeof buffer - 1);
  if (length <= 0) return path;
  std::string target(buffer, static_cast<size_t>(length));
  if (target[0] == '/') return target;
  // A link "out/a" to "b" gives "out/b"; a further link at that path is not followed.
  return FolderOf(path) + "/" + target;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  // Inode numbers are unique only within one device, so both must match.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

uint16_t CreatePrivateFile(const std::string& stem, std::string& made) {
  int fd = -1;
  for (int i = 0; fd < 0 && i < kNewNameTries; ++i) {
    made = stem + std::to_string(getpid()) + "-" + std::to_string(i);
    fd = open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly);
    // O_EXCL refuses a name already taken; only that error moves on to the next count.
    if (fd < 0 && errno != EEXIST) return DosErrorFromErrno(errno);
  }
  if (fd < 0) return kDosFileExists;
  // The umask may have taken the owner's own bits away.
  int rc = fchmod(fd, kOwnerOnly);
  int err = errno;
  close(fd);
  return rc == 0 ? kDosOk : DosErrorFromErrno(err);
}

uint16_t CopyFileMode(const std::string& model, const std::string& path) {
  struct stat st;
  if (stat(model.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  if (chmod(path.c_str(), st.st_mode & kPermissionBits) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

uint16_t SyncFileAt(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  int rc = fsync(fd);
  int err = errno;
  close(fd);
  return rc == 0 ? kDosOk : DosErrorFromErrno(err);
}

uint16_t MoveIntoPlace(const std::string& from, const std::string& to, bool replace) {
  unsigned flags = replace ? 0 : RENAME_NOREPLACE;
  // With RENAME_NOREPLACE the kernel checks and renames in one step, so no file can appear in
  // between.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) != 0)
    return errno == EEXIST ? kDosFileExists : DosErrorFromErrno(errno);
  // An error from here comes after the rename: `to` is already in place.
  return SyncFolder(FolderOf(to));
}

void RemoveFile(const std::string& path) {
  unlink(path.c_str());
}

}  // namespace platform
