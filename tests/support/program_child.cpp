/*
 * Runs a program as a child process, with one pipe to its standard input and one that gathers its
 * standard output and error. ReadUntil, ReadFor, Poll and Wait all take bytes through ReadSome,
 * which adds them to output_ and remembers the end of the stream. Poll and Wait share the exit
 * status, since the system hands it out once.
 */
#include "tests/support/program_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace halbtest {
namespace {

constexpr int kPatienceMs = 20000;

int Count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size()))
    ++n;
  return n;
}

[[noreturn]] void StartChild(const RunOptions& options, int inFd, int outFd) {
  dup2(inFd, STDIN_FILENO);
  dup2(outFd, STDOUT_FILENO);
  dup2(outFd, STDERR_FILENO);
  if (!PrepareChild(options)) _exit(126);
  ExecProgram(options);
}

}  // namespace

ProgramChild::ProgramChild(const RunOptions& options) {
  int inFds[2], outFds[2];
  if (pipe(inFds) != 0 || pipe(outFds) != 0) std::abort();
  // A smaller pipe fills sooner, so a child whose output is not being read blocks earlier in its
  // write.
  if (options.outputPipeSize > 0) fcntl(outFds[0], F_SETPIPE_SZ, options.outputPipeSize);
  pid_ = fork();
  if (pid_ == 0) {
    close(inFds[1]);
    close(outFds[0]);
    StartChild(options, inFds[0], outFds[1]);
  }
  close(inFds[0]);
  // While the parent still held this end, reading would never reach the end of the output.
  close(outFds[1]);
  in_ = inFds[1];
  out_ = outFds[0];
  // This holds for the whole test process: a write to a child that has gone fails in Send instead
  // of ending the test.
  signal(SIGPIPE, SIG_IGN);
}

ProgramChild::~ProgramChild() {
  if (pid_ > 0) {
    Kill();
    Wait();
  }
  CloseInput();
  if (out_ >= 0) close(out_);
}

ProgramChild::Read ProgramChild::ReadSome(int timeoutMs) {
  if (ended_) return Read::kEnded;
  pollfd p{out_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return Read::kQuiet;
  char buffer[4096];
  ssize_t n = read(out_, buffer, sizeof buffer);
  if (n <= 0) {
    ended_ = true;
    return Read::kEnded;
  }
  output_.append(buffer, static_cast<size_t>(n));
  return Read::kData;
}

// Counts in all output since the start, so text read by earlier calls counts too.
bool ProgramChild::ReadUntil(const std::string& text, int times) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  while (Count(output_, text) < times) {
    if (std::chrono::steady_clock::now() > until || ReadSome(50) == Read::kEnded) return false;
  }
  return true;
}

bool ProgramChild::ReadFor(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (ReadSome(10) == Read::kEnded) return false;
  }
  return true;
}

void ProgramChild::Send(const std::string& keys) {
  if (in_ >= 0 && write(in_, keys.data(), keys.size()) < 0) CloseInput();
}

void ProgramChild::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void ProgramChild::Kill() {
  if (pid_ > 0 && !reaped_) kill(pid_, SIGKILL);
  stopped_ = false;
}

void ProgramChild::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
  if (signal == SIGCONT || signal == SIGKILL) stopped_ = false;
}

ProgramChild::State ProgramChild::Poll(int ms) {
  ReadFor(ms);
  if (reaped_) return State::kEnded;
  if (pid_ <= 0) return State::kEnded;
  int status = 0;
  // waitpid reports a stop once, so stopped_ keeps it until Signal or Kill clears it.
  if (!stopped_ && waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_) {
    if (WIFSTOPPED(status)) {
      stopped_ = true;
    } else {
      reaped_ = true;
      status_ = status;
      return State::kEnded;
    }
  }
  return stopped_ ? State::kStopped : State::kRunning;
}

// Closing the input lets a child that reads to its end finish. Reading stops at the end of the
// output or after 20 s of quiet. SIGKILL gives 128 + 9 = 137; a second call gives -1.
int ProgramChild::Wait() {
  CloseInput();
  while (ReadSome(kPatienceMs) == Read::kData) {
  }
  if (pid_ <= 0) return -1;
  int status = status_;
  if (!reaped_) waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace halbtest
