#include "platform/power_cut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/fault_injection.h"

namespace platform {
namespace {

constexpr int64_t kSectorSize = 512;

// What one uncommitted change overwrote: the bytes from `offset` that lay
// within the file, and the file's size before it.
struct Undo {
  int64_t offset = 0;
  uint32_t length = 0;  // bytes written; 0 for a cut
  int64_t oldSize = 0;
  std::string oldBytes;
};

// The uncommitted changes of one file. `fd` is the log's own open file
// description of it, so that the log reaches the file after the program
// closed, renamed or deleted it, and shares no lock with the program.
struct FileLog {
  dev_t dev = 0;
  ino_t ino = 0;
  int fd = -1;
  std::vector<Undo> undo;
};

bool gKept = false;
std::vector<FileLog> gLogs;
std::set<int> gDuplicates;

bool Identify(int fd, struct stat& st) {
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

FileLog* Find(const struct stat& st) {
  for (FileLog& log : gLogs)
    if (log.dev == st.st_dev && log.ino == st.st_ino) return &log;
  return nullptr;
}

void Forget(const struct stat& st) {
  auto it = std::find_if(gLogs.begin(), gLogs.end(), [&](const FileLog& log) {
    return log.dev == st.st_dev && log.ino == st.st_ino;
  });
  if (it == gLogs.end()) return;
  close(it->fd);
  gLogs.erase(it);
}

FileLog* LogOf(int fd, const struct stat& st) {
  if (FileLog* log = Find(st)) return log;
  int own = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDWR | O_CLOEXEC);
  if (own < 0) return nullptr;  // a file the program cannot write either
  gLogs.push_back(FileLog{st.st_dev, st.st_ino, own, {}});
  return &gLogs.back();
}

std::string ReadRange(int fd, int64_t from, int64_t to) {
  std::string bytes(static_cast<size_t>(std::max<int64_t>(to - from, 0)), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, from + done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

void WriteRange(int fd, int64_t at, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, at + done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void TakeBack(const FileLog& log) {
  for (auto u = log.undo.rbegin(); u != log.undo.rend(); ++u) {
    if (ftruncate(log.fd, u->oldSize) != 0) return;
    WriteRange(log.fd, u->offset, u->oldBytes);
  }
}

// The part of the file's last write that a torn write leaves on disk.
void KeepTorn(const FileLog& log, int64_t& at, std::string& bytes) {
  const Undo& last = log.undo.back();
  if (last.length == 0) return;
  int64_t end = last.offset + last.length;
  int64_t boundary = (end - 1) / kSectorSize * kSectorSize;
  if (boundary <= last.offset) boundary = end;
  at = last.offset;
  bytes = ReadRange(log.fd, last.offset, boundary);
}

}  // namespace

void PowerCutKeep(bool keep) {
  for (FileLog& log : gLogs) close(log.fd);
  gLogs.clear();
  gDuplicates.clear();
  gKept = keep;
}

void NoteWrite(int fd, int64_t offset, uint32_t count) {
  struct stat st;
  if (!gKept || !Identify(fd, st)) return;
  if (offset < 0) offset = lseek(fd, 0, SEEK_CUR);
  FileLog* log = offset < 0 ? nullptr : LogOf(fd, st);
  if (log == nullptr) return;
  int64_t size = st.st_size;
  int64_t end = count == 0 ? size : std::min<int64_t>(offset + count, size);
  log->undo.push_back(Undo{offset, count, size, ReadRange(log->fd, offset, end)});
}

void NoteCommit(int fd) {
  struct stat st;
  if (gKept && Identify(fd, st)) Forget(st);
}

void NoteDuplicate(int copy) {
  if (gKept) gDuplicates.insert(copy);
}

void NoteClose(int fd) {
  if (!gKept || gDuplicates.erase(fd) == 0) return;
  NoteCommit(fd);
}

void NoteReplaced(const std::string& path) {
  struct stat st;
  if (gKept && stat(path.c_str(), &st) == 0) Forget(st);
}

void CutPower(bool torn) {
  for (const FileLog& log : gLogs) {
    if (log.undo.empty()) continue;
    int64_t at = 0;
    std::string kept;
    if (torn) KeepTorn(log, at, kept);
    TakeBack(log);
    WriteRange(log.fd, at, kept);
  }
  _exit(kFaultExitCode);
}

}  // namespace platform
