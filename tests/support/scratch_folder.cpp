/*
 * Creates a uniquely named temporary folder and deletes it on destruction, and switches the
 * current folder for a guard's lifetime. Both destructors use the error_code overloads, so a
 * failed cleanup does not throw.
 */
#include "tests/support/scratch_folder.h"

#include <errno.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/support/files.h"

namespace halbtest {

namespace fs = std::filesystem;

namespace {

// Gives the owner back every right on each folder below `top`, so that
// the removal may enter and empty them.
void RestoreOwnerRights(const fs::path& top) {
  std::error_code ignored;
  fs::permissions(top, fs::perms::owner_all, fs::perm_options::add, ignored);
  // Each folder gets its rights back before increment() tries to enter it, so even nested locked
  // folders are reached.
  for (auto it = fs::recursive_directory_iterator(top, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Links are skipped because fs::permissions follows them and would change a folder outside the
    // scratch folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
}

}  // namespace

ScratchFolder::ScratchFolder() {
  std::string pattern =
      (fs::temp_directory_path() / (std::string(program_invocation_short_name) + "_XXXXXX"))
          .string();
  // mkdtemp replaces the six X in place, so `pattern` holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror(pattern.c_str());
    std::abort();
  }
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  RestoreOwnerRights(path_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ScratchFolder::Read(const std::string& name) const {
  return ReadFile(*this / name);
}

void ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
  WriteFile(*this / name, bytes);
}

CurrentFolder::CurrentFolder(const std::string& folder) : saved_(fs::current_path().string()) {
  fs::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
  std::error_code ignored;
  fs::current_path(saved_, ignored);
}

}  // namespace halbtest
