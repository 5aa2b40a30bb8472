/*
 * Mounts a tmpfs of a given size for one test and uses up its space with a filler file; a failed
 * mount is kept as a reason to report.
 */
#include "tests/tools/importer_support/small_file_system.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace importer_test {
namespace {

constexpr const char* kFiller = "FILLER";

uint64_t FreeBytes(const std::string& path) {
  struct statvfs st {};
  if (statvfs(path.c_str(), &st) != 0) return 0;
  return uint64_t(st.f_bavail) * st.f_frsize;
}

}  // namespace

SmallFileSystem::SmallFileSystem(uint64_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (mount("tmpfs", folder_.Path().c_str(), "tmpfs", 0, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    reason_ = std::string("a tmpfs cannot be mounted here (") + std::strerror(errno) +
              "); the full-disk runs need root";
  }
}

SmallFileSystem::~SmallFileSystem() {
  // This runs before `folder_` is destroyed, so the mount is detached by then; MNT_DETACH works
  // even with files still open.
  if (mounted_) umount2(folder_.Path().c_str(), MNT_DETACH);
}

bool SmallFileSystem::LeaveFree(uint64_t bytes) {
  const uint64_t free = FreeBytes(Path());
  if (free < bytes) return false;
  int fd = open((folder_ / kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return false;
  // With 100000 bytes free and 40000 asked for, 60000 zeros are written; O_APPEND lets a later
  // call add to the filler.
  std::vector<char> zeros(free - bytes, 0);
  const bool written = write(fd, zeros.data(), zeros.size()) == ssize_t(zeros.size());
  close(fd);
  // Space goes by whole pages, so the rest may fall below `bytes` but must not stay above it.
  return written && FreeBytes(Path()) <= bytes;
}

void SmallFileSystem::FreeSpace() {
  unlink((folder_ / kFiller).c_str());
}

}  // namespace importer_test
