// Preloaded into a POSTLOAD run: every write to a file named MAILFIL.DAT
// fails with an I/O error, every other write goes through. It lets a test
// reach the failures of closing the message fileblock.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

bool IsMessageDataFile(int fd) {
  char link[64];
  char target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  const char* base = strrchr(target, '/');
  return base != nullptr && strcmp(base + 1, "MAILFIL.DAT") == 0;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  if (IsMessageDataFile(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, count);
}
