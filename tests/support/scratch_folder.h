// A fresh folder for the files of one test, and a guard that makes a
// folder the current one for a while.
#pragma once

#include <string>

namespace halbtest {

// A new empty folder under the system's temporary folder (TMPDIR), named
// after the test program and open to its owner only; removed with all it
// holds when the object goes, also where a test took away the owner's
// rights on a folder inside.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  std::string File(const std::string& name) const { return *this / name; }

  // The bytes of the file `name` in the folder; "" when there is none.
  std::string Read(const std::string& name) const;
  // Writes the file `name` in the folder, replacing what it held.
  void Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// Makes `folder` the current folder for the lifetime of the object, since
// the programs and the engine work on file names in the current folder.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& folder);
  ~CurrentFolder();
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::string saved_;
};

}  // namespace halbtest
