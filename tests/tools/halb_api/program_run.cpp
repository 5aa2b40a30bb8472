/*
 * Runs a program in a child process and builds the bytes that the tests expect from it. A run
 * prepares standard input, forks, sets up folder, PATH and file size limit in the child, and then
 * executes the program, while the parent collects standard output to its end and only then waits
 * for the exit status. The remaining functions install the program and compose the record and the
 * failure text, using the offsets of the header.
 */
#include "tests/tools/halb_api/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace halb_api_test {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void StartChild(const RunOptions& options, int inFd, int outFd) {
  dup2(inFd, STDIN_FILENO);
  dup2(outFd, STDOUT_FILENO);
  // Exit codes 126 and 127 mark a failed start. `_exit` keeps the forked child from flushing the
  // test's own buffers a second time or running its exit handlers.
  if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(126);
  if (!options.pathVariable.empty()) setenv("PATH", options.pathVariable.c_str(), 1);
  // An ignored signal would stay ignored across `execv`, so the default is restored first. The
  // limit binds regular files; the output pipe is not affected.
  if (options.fileSizeLimit >= 0) {
    // The program itself must turn the signal into a short write.
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                       static_cast<rlim_t>(options.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::vector<std::string> words{options.argv0.empty() ? options.program : options.argv0};
  words.insert(words.end(), options.args.begin(), options.args.end());
  // The pointers refer to the strings in `words`, which must not change from here until `execv`.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execv(options.program.c_str(), argv.data());
  _exit(127);
}

// The input goes into a pipe before the child starts; key input of a few
// bytes always fits. No input at all is /dev/null, the way a batch file
// gives none.
int InputPipe(const std::string& input) {
  if (input.empty()) return open("/dev/null", O_RDONLY);
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  if (write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    std::abort();
  }
  // With the write end closed, the reader meets the end of input after the last byte.
  close(fds[1]);
  return fds[0];
}

// Reads until no process holds the write end open. An interrupted read is repeated; another error
// ends the loop with the bytes read so far.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

}  // namespace

RunResult RunProgram(const RunOptions& options) {
  const int inFd = InputPipe(options.input);
  int outFds[2];
  if (pipe(outFds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(outFds[0]);
    StartChild(options, inFd, outFds[1]);
  }
  close(inFd);
  // While the parent kept this end open, `ReadAll` would never see the end of the output.
  close(outFds[1]);
  RunResult result;
  // Reading comes before `waitpid`: a child that writes more than the pipe holds would otherwise
  // block while the parent waits for it.
  result.output = ReadAll(outFds[0]);
  close(outFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string InstallProgram(const std::string& folder) {
  const std::string path = folder + "/halb_api";
  fs::copy_file(HALB_BIN_HALB_API, path, fs::copy_options::overwrite_existing);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  return path;
}

std::string BuiltInFile() {
  std::string file(kRecordSize, '\0');
  file[0] = 12;
  // Service n lies at offset n + 1, so 2 to 10 are services 1 to 9 and 12 to 22 are services 11 to
  // 21. Offset 11, service 10, stays 0.
  for (size_t offset = 2; offset <= 10; ++offset) file[offset] = 1;
  for (size_t offset = 12; offset <= 22; ++offset) file[offset] = 1;
  return file;
}

// The line may have at most 127 characters, the 155 bytes of the record less the 28 before the
// text; a longer one would make the record grow.
std::string WithRequestLine(std::string file, const std::string& line) {
  file[kLineLengthOffset] = static_cast<char>(line.size());
  file.replace(kLineOffset, line.size(), line);
  return file;
}

std::string FailureOutput(const std::vector<std::string>& lines) {
  std::string output = "\n";
  for (const std::string& line : lines) output += line + "\n";
  // Puts the bell before the final newline: one line "x" gives "\nx\a\n".
  output.insert(output.size() - 1, "\a");
  return output;
}

}  // namespace halb_api_test
