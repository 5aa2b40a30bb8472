// A real 80 x 25 terminal for screen tests: one tmux server of its own on
// a private socket, with one session running a shell command in a folder.
#pragma once

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace importer_test {

using Rows = std::vector<std::string>;

// `text` in single quotes for the shell.
std::string Quoted(const std::string& text);

class Terminal {
 public:
  // Runs `command` in `folder`, then shows "EXIT=" and its exit code.
  Terminal(const std::string& folder, const std::string& command);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The 25 rows, each without trailing blanks; with `escapes` the text
  // carries the terminal's colour sequences.
  Rows Screen(bool escapes = false);
  // The screen once some row starts with `text`.
  Rows WaitFor(const std::string& text);

 private:
  void Tmux(const std::string& arguments);

  std::string socket_;
  halbtest::ScratchFolder captures_;
};

}  // namespace importer_test
