#include "platform/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {
namespace {

std::vector<std::string> args;
std::string programPath;
int exitCode = 0;
bool chainRunning = false;
int32_t freeMemory = -1;  // -1: not read yet from the environment
HaltHook haltHook = nullptr;

constexpr int32_t kPlentyOfMemory = 0x7FFF0000;

void RunExitChain();

// Built on first use, so units may install handlers during static
// initialisation; the chain runs at exit before the vector is destroyed.
std::vector<ExitHandler>& Chain() {
  static std::vector<ExitHandler> chain;
  static bool registered = (std::atexit(RunExitChain), true);
  (void)registered;
  return chain;
}

// Runs what is left of the chain, newest first. A handler is taken off
// before it runs, so one that ends the program runs only once.
void RunExitChain() {
  chainRunning = true;
  auto& chain = Chain();
  while (!chain.empty()) {
    ExitHandler handler = chain.back();
    chain.pop_back();
    handler();
  }
  chainRunning = false;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string LookUpProgram(const std::string& argv0) {
  if (argv0.find('/') != std::string::npos) return argv0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + argv0;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return argv0;
}

}  // namespace

void StartProgram(int argc, char** argv) {
  args.assign(argv, argv + argc);
  programPath = argc > 0 ? LookUpProgram(argv[0]) : std::string();
  // Past the file-size limit, write() then fails with EFBIG, which the file
  // layer reports as a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
}

std::string ProgramPath() {
  return programPath;
}
int ArgumentCount() {
  return args.empty() ? 0 : static_cast<int>(args.size()) - 1;
}
std::string Argument(int index) {
  return index >= 1 && index < static_cast<int>(args.size()) ? args[index] : std::string();
}

void InstallExitHandler(ExitHandler handler) {
  Chain().push_back(handler);
}

void SetHaltHook(HaltHook hook) {
  haltHook = hook;
}

void Halt(int code) {
  exitCode = code;
  if (haltHook != nullptr) haltHook(code);
  if (chainRunning) {
    // Called from a handler: exit() may not be entered twice, so finish the
    // chain here and leave without the C library's exit steps again.
    RunExitChain();
    std::fflush(nullptr);
    _exit(code);
  }
  std::exit(code);
}

int ExitCode() {
  return exitCode;
}

int32_t MemAvail() {
  if (freeMemory == -1) {
    const char* text = std::getenv("HALB_FREE_MEMORY");
    long value = text ? std::strtol(text, nullptr, 10) : -1;
    freeMemory = value >= 0 && value <= kPlentyOfMemory ? static_cast<int32_t>(value) : -2;
  }
  return freeMemory >= 0 ? freeMemory : kPlentyOfMemory;
}

int32_t MaxAvail() {
  return MemAvail();
}

void SetFreeMemory(int32_t bytes) {
  freeMemory = bytes >= 0 ? bytes : -2;
}

}  // namespace platform
