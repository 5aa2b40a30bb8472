// Preloaded into an importer's run: every fsync appends a line with the
// name of its file (the last part of the path; "folder" for a folder) to
// the file that HALB_COMMIT_LOG names, and every rename the line "rename"
// and the new name's last part, so that a test can count the commits of
// each file and tell those of the import from those of the create, which
// renames its files into place, and of the rebuild, which begins by moving
// the data file aside.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void LogLine(const std::string& line) {
  const char* log = std::getenv("HALB_COMMIT_LOG");
  if (log == nullptr) return;
  int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string text = line + "\n";
  ssize_t written = ::write(fd, text.data(), text.size());
  (void)written;
  close(fd);
}

std::string FileName(int fd) {
  char link[64];
  char target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return "?";
  target[n] = '\0';
  const char* base = strrchr(target, '/');
  return base != nullptr ? base + 1 : target;
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::string LastPart(const char* path) {
  const char* base = strrchr(path, '/');
  return base != nullptr ? base + 1 : path;
}

}  // namespace

extern "C" int fsync(int fd) {
  static auto real = Real<int (*)(int)>("fsync");
  struct stat st;
  LogLine(fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? "folder" : FileName(fd));
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  LogLine("rename " + LastPart(to));
  return real(from, to);
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to,
                         unsigned int flags) {
  static auto real = Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  LogLine("rename " + LastPart(to));
  return real(fromDir, from, toDir, to, flags);
}
