// A small file system of its own for a test, to fill a disk for real: a
// tmpfs mounted on a fresh folder for the test's length, where the machine
// permits the mount (as root); elsewhere Mounted() is false and Reason()
// says why, for the test to skip with.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace importer_test {

class SmallFileSystem {
 public:
  explicit SmallFileSystem(uint64_t bytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  const std::string& Path() const { return folder_.Path(); }
  std::string operator/(const std::string& name) const { return folder_ / name; }

  // Fills the file system with a filler file until `bytes` are left free
  // (to the page); false when fewer are free already.
  bool LeaveFree(uint64_t bytes);
  // Deletes the filler: the space is free again.
  void FreeSpace();

 private:
  halbtest::ScratchFolder folder_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace importer_test
