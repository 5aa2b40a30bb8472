// A built program of the suite run as a child process that a test talks
// to while it runs: keys in, output read as it comes, signals sent.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/program_run.h"

namespace halbtest {

// Standard error goes into the output stream; the input of `options` is
// not used (Send gives keys).
class ProgramChild {
 public:
  explicit ProgramChild(const RunOptions& options);
  ~ProgramChild();
  ProgramChild(const ProgramChild&) = delete;
  ProgramChild& operator=(const ProgramChild&) = delete;

  // Reads output until it holds `text` `times` times; false after 20 s or
  // at the end of the output.
  bool ReadUntil(const std::string& text, int times = 1);
  // Reads what the child wrote within `ms` milliseconds; false at the end.
  bool ReadFor(int ms);
  void Send(const std::string& keys);
  void CloseInput();
  void Kill();
  // Sends `signal` to the child (SIGSTOP freezes it, SIGCONT lets it go on).
  void Signal(int signal);
  // Reads what the child wrote within `ms` milliseconds and tells whether
  // it runs, is stopped (by a signal or a stop plan of the fault seam; until
  // SIGCONT) or has ended (its exit code is kept for Wait).
  enum class State { kRunning, kStopped, kEnded };
  State Poll(int ms);
  // Reads the rest of the output and waits: the exit code, or 128 + the
  // signal that ended the child.
  int Wait();
  const std::string& Output() const { return output_; }
  pid_t Pid() const { return pid_; }

 private:
  enum class Read { kData, kQuiet, kEnded };
  Read ReadSome(int timeoutMs);

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool ended_ = false;    // the end of the output
  bool stopped_ = false;  // reported stopped, not yet let go on
  bool reaped_ = false;   // ended, with `status_`
  int status_ = 0;
  std::string output_;
};

}  // namespace halbtest
