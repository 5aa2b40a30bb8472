// Runs a built program as its own process in a given folder, the way an
// operator would run it with its output redirected: no controlling
// terminal, standard input empty, standard output and error captured.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/scratch_dir.h"

namespace halbtest {

struct RunResult {
  int exitCode = -1;  // -1 when the program did not end by itself
  bool hung = false;
  std::string out, err;
};

struct RunOptions {
  std::vector<std::string> args;
  bool unprivileged = false;  // run as nobody, so that file modes bind
};

inline RunResult RunProgram(const std::string& program, const std::filesystem::path& dir,
                            const RunOptions& options = {}) {
  ScratchDir capture;  // outside `dir`, which must see no files but its own
  const std::string outPath = capture.File("stdout"), errPath = capture.File("stderr");
  std::vector<std::string> argvText = {program};
  argvText.insert(argvText.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: the console is standard output
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
      _exit(126);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (options.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  RunResult result;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      result.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!result.hung && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = ScratchDir::ReadPath(outPath);
  result.err = ScratchDir::ReadPath(errPath);
  return result;
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace halbtest
