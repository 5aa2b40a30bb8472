// A real terminal for screen tests: one tmux server of its own, on a
// socket in a scratch folder, with one session of a given size running a
// shell command in a folder. The server is killed at the end. Without tmux
// the screen tests skip, each with the same message, instead of waiting
// for a screen that never comes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace halbtest {

using Rows = std::vector<std::string>;

// `text` in single quotes for the shell.
std::string ShellQuoted(const std::string& text);

bool TmuxInstalled();

// The rows numbered from 1, one a line, for a failure message.
std::string ShowRows(const Rows& rows);

struct TerminalOptions {
  int columns = 80;
  int rows = 25;
  // After the program the shell writes "EXIT=" and its exit code on the
  // screen; without, the screen stays as the program left it.
  bool exitLine = true;
};

class Terminal {
 public:
  // Runs `command` (shell text) in `folder`; the pane stays open after it
  // ends, so that its last screen can be read.
  Terminal(const std::string& folder, const std::string& command, TerminalOptions options = {});
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Every row, each without trailing blanks; with `escapes` the text
  // carries the terminal's colour sequences.
  Rows Screen(bool escapes = false);
  // The screen once some row holds `text`; a failure of the test when it
  // does not come within 20 s.
  Rows WaitFor(const std::string& text);
  // The screen once it is `expected` (the terminal may still be drawing
  // what the program wrote last); the last screen after 5 s.
  Rows WaitForScreen(const Rows& expected);
  // The program's exit code once it has ended; -1 when it does not end
  // within 30 s.
  int WaitForExit();
  // Column and row of the cursor, from 1.
  std::pair<int, int> Cursor();
  // Types `keys` as they are, one character a key.
  void Keys(const std::string& keys);

 private:
  std::string Tmux(const std::string& arguments);

  ScratchFolder control_;  // the server's socket and the exit code
  TerminalOptions options_;
};

}  // namespace halbtest

// The first statement of a screen test (or of its fixture's SetUp).
#define HALB_SKIP_WITHOUT_TMUX()                                                        \
  do {                                                                                  \
    if (!halbtest::TmuxInstalled())                                                     \
      GTEST_SKIP() << "tmux is not installed; the screen tests run in a tmux terminal"; \
  } while (false)
