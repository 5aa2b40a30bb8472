// Running a built program of the suite as a process of its own, the way a
// batch file runs it: in a folder, without a controlling terminal (so that
// its console writes to standard output as a stream and reads keys from
// standard input), with standard output and standard error captured.
#pragma once

#include <string>
#include <vector>

namespace halbtest {

struct RunOptions {
  std::string program;                 // the file executed
  std::string folder = "";             // the current folder of the run; "": the test's
  std::vector<std::string> args = {};  // without the program itself
  std::vector<std::string> env = {};   // "NAME=value", added to the test's own
  long fileSizeLimit = -1;             // bytes a file may grow to; -1: no limit
  long addressSpaceLimit = -1;         // bytes of address space; -1: no limit
  int outputPipeSize = 0;              // a ProgramChild's output pipe; 0: the system's
  std::string input = "";              // the bytes on standard input, then its end
  std::string inputFile = "";          // or: this file as standard input
  bool mergeErrors = false;            // standard error into the stream of standard output
  bool unprivileged = false;           // a run by root runs as nobody, so that modes bind
  std::string argv0 = "";              // the program's own name; "": `program`
  int timeLimitSeconds = 60;           // a longer run is killed
};

struct RunResult {
  int exitCode = -1;      // 128 + the signal that ended the program
  bool timedOut = false;  // killed after the time limit
  std::string out, err;   // every byte of standard output and standard error
  std::string folder;     // where it ran
  // The bytes of a file the run left in its folder.
  std::string File(const std::string& name) const;
};

// A whole run: the input is there before the program starts, and its end
// follows; no input is /dev/null.
RunResult RunProgram(const RunOptions& options);

// In a child process before the program starts: the folder, the
// environment, the file-size limit and the user of `options`; false when
// one of them could not be set.
bool PrepareChild(const RunOptions& options);
// Replaces the child process by the program; ends it with 127 when that fails.
[[noreturn]] void ExecProgram(const RunOptions& options);

// Makes this process the user nobody, without the groups it had; false
// when it may not.
bool BecomeNobody();
// True when the user nobody may run `program`: a child that has become
// that user asks. It may not when a folder on the way admits only its
// owner, as a home folder of mode 0700 does.
bool NobodyMayRun(const std::string& program);

}  // namespace halbtest
