// A scratch file for data that outgrows memory (the sorted runs of a long
// check): a file without a name in the folder TMPDIR names (/tmp when it
// is unset or empty), so that it is gone at every end of the process, a
// kill included, and never lies beside a database that may be read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Makes the file; false with `error` set (naming the folder) when it cannot.
  bool Open(std::string& error);
  bool IsOpen() const { return fd_ >= 0; }
  // Appends `length` bytes; false when they were not all written.
  bool Append(const void* data, size_t length);
  // Reads `length` bytes at `position`; false unless all were read.
  bool ReadAt(int64_t position, void* buffer, size_t length) const;
  int64_t Size() const { return size_; }

 private:
  int fd_ = -1;
  int64_t size_ = 0;
};

// The folder scratch files are made in.
std::string ScratchFolder();

}  // namespace platform
