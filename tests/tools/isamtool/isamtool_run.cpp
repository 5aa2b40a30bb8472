#include "tests/tools/isamtool/isamtool_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace isamtool_test {
namespace {

constexpr auto kTimeLimit = std::chrono::seconds(60);

[[noreturn]] void StartChild(const std::string& folder, const std::vector<std::string>& args,
                             const std::vector<std::string>& env, const std::string& outFile,
                             const std::string& errFile) {
  int in = open("/dev/null", O_RDONLY);
  int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  setsid();  // no controlling terminal, as from a batch job
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  if (chdir(folder.c_str()) != 0) _exit(126);
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> argv{const_cast<char*>(HALB_BIN_ISAMTOOL)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(HALB_BIN_ISAMTOOL, argv.data());
  _exit(127);
}

int WaitWithLimit(pid_t pid) {
  auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return 128 + SIGKILL;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Outcome RunIsamtool(const std::string& folder, const std::vector<std::string>& args,
                    const std::vector<std::string>& env) {
  halbtest::ScratchFolder capture;
  std::string outFile = capture / "out", errFile = capture / "err";
  pid_t pid = fork();
  if (pid == 0) StartChild(folder, args, env, outFile, errFile);
  Outcome run;
  run.exitCode = pid < 0 ? -1 : WaitWithLimit(pid);
  run.out = halbtest::ReadFile(outFile);
  run.err = halbtest::ReadFile(errFile);
  return run;
}

int32_t GetInt32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes.at(at + i));
  return static_cast<int32_t>(v);
}

void PutInt32(std::string& bytes, size_t at, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>(v >> (8 * i));
}

uint16_t GetWord(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(at)) |
                               static_cast<uint8_t>(bytes.at(at + 1)) << 8);
}

void PutWord(std::string& bytes, size_t at, uint16_t value) {
  bytes.at(at) = static_cast<char>(value);
  bytes.at(at + 1) = static_cast<char>(value >> 8);
}

}  // namespace isamtool_test
