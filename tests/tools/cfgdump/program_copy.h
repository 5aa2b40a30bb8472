// A copy of a program that every user may run, for the runs as nobody.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/scratch_folder.h"

namespace halbtest {

// A copy of a program in a scratch folder of its own that every user may
// enter, for runs as nobody wherever the build folder lies. The program
// links nothing of ours dynamically, so the file alone is all it needs.
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::string& program) {
    namespace fs = std::filesystem;
    const fs::perms everyone = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
    std::error_code error;
    path_ = folder_.File(fs::path(program).filename());
    fs::copy_file(program, path_, error);
    if (!error) fs::permissions(path_, everyone, error);
    if (!error) fs::permissions(folder_.Path(), everyone, error);
    if (error) path_.clear();
  }
  // The copy, or "" when it could not be made.
  const std::string& Path() const { return path_; }

 private:
  ScratchFolder folder_;
  std::string path_;
};

}  // namespace halbtest
