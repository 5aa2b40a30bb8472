// Runs a built program as its own process in a given folder, the way an
// operator would run it with its output redirected: no controlling
// terminal, standard input empty, standard output and error captured.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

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

constexpr uid_t kNobody = 65534;

// Makes this process the user nobody, without the groups it had; false
// when it may not.
inline bool BecomeNobody() {
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// True when the user nobody may run `program`: a child that has become
// that user asks. It may not when a folder on the way admits only its
// owner, as a home folder of mode 0700 does.
inline bool NobodyMayRun(const std::string& program) {
  const pid_t pid = fork();
  if (pid == 0) _exit(BecomeNobody() && access(program.c_str(), X_OK) == 0 ? 0 : 1);
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A copy of a program in a scratch folder of its own that every user may
// enter, for runs as nobody wherever the build folder lies. The program
// links nothing of ours dynamically, so the file alone is all it needs.
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::string& program) {
    namespace fs = std::filesystem;
    const fs::perms everyone = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
    std::error_code error;
    path_ = folder_.File(fs::path(program).filename());
    fs::copy_file(program, path_, error);
    if (!error) fs::permissions(path_, everyone, error);
    if (!error) fs::permissions(folder_.Path(), everyone, error);
    if (error) path_.clear();
  }
  // The copy, or "" when it could not be made.
  const std::string& Path() const { return path_; }

 private:
  ScratchFolder folder_;
  std::string path_;
};

inline RunResult RunProgram(const std::string& program, const std::filesystem::path& dir,
                            const RunOptions& options = {}) {
  ScratchFolder capture;  // outside `dir`, which must see no files but its own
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
    if (options.unprivileged && geteuid() == 0 && !BecomeNobody()) _exit(126);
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
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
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
