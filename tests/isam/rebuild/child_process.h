// A piece of work run in a child process that may be ended abruptly, the
// way a power cut or a killed program ends a rebuild.
#pragma once

#include <chrono>
#include <functional>

struct ChildEnd {
  bool exited = false;  // ended through _exit (code below)
  int code = -1;
  bool killed = false;  // ended by SIGKILL
};

// Runs `work` in a forked child, which ends with _exit(0) after it, so no
// exit handler of the engine runs. With a delay, the child is killed with
// SIGKILL that long after it was started, if it is still running.
ChildEnd RunInChild(const std::function<void()>& work,
                    std::chrono::microseconds killAfter = std::chrono::microseconds(-1));

// Ends the calling (child) process at once, as a kill would: nothing is
// flushed, no exit handler runs.
[[noreturn]] void EndChildNow(int code);
