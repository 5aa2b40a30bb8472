// Scratch folders of the importers' runs and the plain file operations the
// tests need on them.
#pragma once

#include <string>
#include <vector>

namespace importer_test {

// A fresh folder under the system's temporary folder, named after the test
// program, removed at the end of its scope.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The names in `folder`, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

}  // namespace importer_test
