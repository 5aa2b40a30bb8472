// A built program of the suite run as a child process in a folder, the way
// a batch file runs it: without a controlling terminal, so that its console
// writes to standard output as a stream and reads keys from standard input.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace importer_test {

struct ChildOptions {
  std::string program;                 // the full path of the program
  std::string folder = "";             // the current folder of the run
  std::vector<std::string> args = {};  // without the program itself
  std::vector<std::string> env = {};   // "NAME=value", added to the test's own
  long fileSizeLimit = -1;             // bytes a file may grow to; -1: no limit
  int outputPipeSize = 0;              // 0: the system's; else bytes the pipe holds
};

class Child {
 public:
  explicit Child(const ChildOptions& options);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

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
  bool ended_ = false;
  std::string output_;
};

struct RunResult {
  int exitCode = -1;
  std::string output;
};

// A whole run with `input` as its keys, then the end of the input.
RunResult RunProgram(const ChildOptions& options, const std::string& input = "");

}  // namespace importer_test
