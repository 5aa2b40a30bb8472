/*
 * Open makes the file, Append adds at its end and ReadAt fetches from any position, so Open must
 * succeed first. Both transfers give explicit offsets, with size_ as the place of the next append,
 * so reading never moves it.
 */
#include "platform/scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
const char kDefaultFolder[] = "/tmp";
const char kNameTemplate[] = "/isamtool-XXXXXX";

// Where O_TMPFILE is not supported, a named file removed at once.
int OpenNamedAndRemove(const std::string& folder) {
  std::string name = folder + kNameTemplate;
  // mkstemp writes the chosen name over the X characters in place, so unlink gets the real name.
  int fd = mkstemp(name.data());
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

}  // namespace

std::string ScratchFolder() {
  const char* set = std::getenv("TMPDIR");
  return set != nullptr && *set != '\0' ? set : kDefaultFolder;
}

ScratchFile::~ScratchFile() {
  if (fd_ >= 0) close(fd_);
}

bool ScratchFile::Open(std::string& error) {
  const std::string folder = ScratchFolder();
  fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kOwnerOnly);
  // These errors can mean that O_TMPFILE is not supported; others, such as a missing folder, are
  // reported without a second try.
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
    fd_ = OpenNamedAndRemove(folder);
  if (fd_ >= 0) return true;
  error = "no scratch file can be made in " + folder + " (" + std::strerror(errno) + ")";
  return false;
}

bool ScratchFile::Append(const void* data, size_t length) {
  const char* from = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = pwrite(fd_, from, length, size_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    from += n;
    length -= static_cast<size_t>(n);
    // Counted piece by piece, so after a failed Append the size includes what was written.
    size_ += n;
  }
  return true;
}

bool ScratchFile::ReadAt(int64_t position, void* buffer, size_t length) const {
  char* to = static_cast<char*>(buffer);
  while (length > 0) {
    ssize_t n = pread(fd_, to, length, position);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended before the buffer was full.
    if (n <= 0) return false;
    to += n;
    length -= static_cast<size_t>(n);
    position += n;
  }
  return true;
}

}  // namespace platform
