// Points the console at /dev/null for input and output, so that a wait
// for a key returns at once (end of input) and nothing is drawn; the
// screen model still holds what was written.
#pragma once

#include <cstdio>

#include "platform/console.h"

inline void QuietConsole() {
  if (std::freopen("/dev/null", "r+", stdin) == nullptr) return;
  platform::ConsoleAttach(0, 0, false, platform::kModeMono);
}
