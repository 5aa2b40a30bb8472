// What the libFuzzer targets share: a scratch folder of the process's own,
// where a target writes its input under the file names the programs use; a
// console that draws nothing and reads no key; a run of a program's steps
// that ends at Halt instead of ending the process; and the splitting of one
// input into several files; the check that a text fits its field.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/pstring.h"
#include "platform/console.h"
#include "platform/process.h"

namespace fuzz_support {

// Between the files of one input.
constexpr std::string_view kFileSeparator = "\n--8<--\n";

inline std::filesystem::path& ScratchFolder() {
  static std::filesystem::path folder;
  return folder;
}

inline void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
  std::filesystem::remove_all(ScratchFolder(), ignored);
}

// Makes <temp>/<name>.<process id> the current folder until the process
// ends, so that runs of one target side by side do not meet.
inline void EnterScratchFolder(const std::string& name) {
  ScratchFolder() =
      std::filesystem::temp_directory_path() / (name + "." + std::to_string(getpid()));
  std::filesystem::create_directories(ScratchFolder());
  std::filesystem::current_path(ScratchFolder());
  std::atexit(RemoveScratchFolder);
}

inline void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline void RemoveFile(const std::string& name) {
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
}

// Keys come from an empty input, so that every wait and question ends at
// once; console output and standard output go nowhere (libFuzzer reports
// on standard error).
inline void QuietConsole() {
  int null = open("/dev/null", O_RDWR);
  if (null < 0) std::abort();
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  platform::ConsoleAttach(null, null, false, platform::kModeMono);
}

// The input as `count` files, split at kFileSeparator; the last one takes
// the rest, and files the input does not reach are empty. `present`, when
// given, gets the number of files the input holds.
inline std::vector<std::string_view> SplitFiles(const uint8_t* data, size_t size, size_t count,
                                                size_t* present = nullptr) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> files;
  while (files.size() + 1 < count) {
    size_t at = rest.find(kFileSeparator);
    if (at == std::string_view::npos) break;
    files.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kFileSeparator.size());
  }
  files.push_back(rest);
  if (present != nullptr) *present = files.size();
  files.resize(count);
  return files;
}

inline std::string JoinFiles(const std::vector<std::string>& files) {
  std::string joined;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i > 0) joined += kFileSeparator;
    joined += files[i];
  }
  return joined;
}

// A text that a reader filled must not claim more characters than its field
// holds.
template <size_t N>
void CheckFits(const PString<N>& text) {
  if (text.length > N) __builtin_trap();
}

struct Halted {
  int code;
};

[[noreturn]] inline void ThrowHalt(int code) {
  throw Halted{code};
}

// Runs `body`, in which a Halt ends only `body`: the exit code it gave, or
// -1 when `body` returned.
template <class Body>
int RunToHalt(Body body) {
  platform::SetHaltHook(ThrowHalt);
  int code = -1;
  try {
    body();
  } catch (const Halted& halted) {
    code = halted.code;
  }
  platform::SetHaltHook(nullptr);
  return code;
}

inline std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fuzz_support
