// Preloaded into an importer's run: every write (plain or positioned) to a file named
// HALB_FAILING_FILE (the program's data file, set where the library is
// built) fails with an I/O error, every other write goes through. It lets
// a test reach the failures of closing the program's fileblock.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

bool IsFailingFile(int fd) {
  char link[64];
  char target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  const char* base = strrchr(target, '/');
  return base != nullptr && strcmp(base + 1, HALB_FAILING_FILE) == 0;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  if (IsFailingFile(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, count);
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  using PWrite = ssize_t (*)(int, const void*, size_t, off_t);
  static PWrite real = reinterpret_cast<PWrite>(dlsym(RTLD_NEXT, "pwrite"));
  if (IsFailingFile(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, count, offset);
}
