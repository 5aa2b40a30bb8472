// The screen tests drive a real terminal through tmux. Without it they
// skip, each with the same message, instead of waiting for a screen that
// never comes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace halbtest {

inline bool TmuxInstalled() {
  static const bool installed = std::system("tmux -V >/dev/null 2>&1") == 0;
  return installed;
}

}  // namespace halbtest

// The first statement of a screen test (or of its fixture's SetUp).
#define HALB_SKIP_WITHOUT_TMUX()                                                        \
  do {                                                                                  \
    if (!halbtest::TmuxInstalled())                                                     \
      GTEST_SKIP() << "tmux is not installed; the screen tests run in a tmux terminal"; \
  } while (false)
