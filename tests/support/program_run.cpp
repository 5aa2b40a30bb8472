#include "tests/support/program_run.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/support/files.h"

namespace halbtest {
namespace {

constexpr uid_t kNobody = 65534;

// The input goes into a pipe before the child starts, made large enough
// to hold it all; no input at all is /dev/null, the way a batch file gives
// none.
int InputFd(const RunOptions& options) {
  if (!options.inputFile.empty()) return open(options.inputFile.c_str(), O_RDONLY);
  if (options.input.empty()) return open("/dev/null", O_RDONLY);
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  if (options.input.size() > 65536) fcntl(fds[1], F_SETPIPE_SZ, int(options.input.size()));
  const ssize_t n = write(fds[1], options.input.data(), options.input.size());
  if (n != static_cast<ssize_t>(options.input.size())) {
    std::fprintf(stderr, "RunProgram: %zu bytes of input do not fit a pipe\n",
                 options.input.size());
    std::abort();
  }
  close(fds[1]);
  return fds[0];
}

[[noreturn]] void StartChild(const RunOptions& options, int in, int out, int err) {
  if (in < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
      dup2(err, STDERR_FILENO) < 0 || !PrepareChild(options))
    _exit(126);
  ExecProgram(options);
}

// Reads both streams until they end, so that a program never waits on a
// full pipe; pipes rather than files, since a file-size limit of the run
// would cut its own output short. False when the deadline passed first.
bool ReadOutput(int outFd, int errFd, std::string& out, std::string& err,
                std::chrono::steady_clock::time_point deadline) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* into[2] = {&out, &err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (poll(fds, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
      }
    }
  }
  return true;
}

// The exit status, or 128 + SIGKILL after killing a program that ran past
// its time limit.
int WaitWithLimit(pid_t pid, std::chrono::steady_clock::time_point deadline, bool& timedOut) {
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (timedOut || std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      timedOut = true;
      return 128 + SIGKILL;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Hard and soft limit `bytes` on `resource`; a negative `bytes` sets none.
bool SetLimit(decltype(RLIMIT_AS) resource, long bytes) {
  if (bytes < 0) return true;
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  return setrlimit(resource, &limit) == 0;
}

}  // namespace

std::string RunResult::File(const std::string& name) const {
  return ReadFile(folder + "/" + name);
}

bool PrepareChild(const RunOptions& options) {
  setsid();  // no controlling terminal
  if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) return false;
  for (const std::string& entry : options.env) putenv(const_cast<char*>(entry.c_str()));
  // The program itself must turn the signal into a short write.
  if (options.fileSizeLimit >= 0) signal(SIGXFSZ, SIG_DFL);
  if (!SetLimit(RLIMIT_FSIZE, options.fileSizeLimit) ||
      !SetLimit(RLIMIT_AS, options.addressSpaceLimit))
    return false;
  return !options.unprivileged || geteuid() != 0 || BecomeNobody();
}

void ExecProgram(const RunOptions& options) {
  std::vector<std::string> words{options.argv0.empty() ? options.program : options.argv0};
  words.insert(words.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execv(options.program.c_str(), argv.data());
  _exit(127);
}

RunResult RunProgram(const RunOptions& options) {
  int outFds[2], errFds[2] = {-1, -1};
  if (pipe(outFds) != 0 || (!options.mergeErrors && pipe(errFds) != 0)) std::abort();
  const int in = InputFd(options);
  const pid_t pid = fork();
  if (pid == 0) {
    close(outFds[0]);
    if (errFds[0] >= 0) close(errFds[0]);
    StartChild(options, in, outFds[1], options.mergeErrors ? outFds[1] : errFds[1]);
  }
  if (in >= 0) close(in);
  close(outFds[1]);
  if (errFds[1] >= 0) close(errFds[1]);
  RunResult result;
  result.folder = options.folder;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeLimitSeconds);
  result.timedOut = !ReadOutput(outFds[0], errFds[0], result.out, result.err, deadline);
  if (pid > 0) result.exitCode = WaitWithLimit(pid, deadline, result.timedOut);
  close(outFds[0]);
  if (errFds[0] >= 0) close(errFds[0]);
  return result;
}

bool BecomeNobody() {
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

bool NobodyMayRun(const std::string& program) {
  const pid_t pid = fork();
  if (pid == 0) _exit(BecomeNobody() && access(program.c_str(), X_OK) == 0 ? 0 : 1);
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace halbtest
