// libFuzzer target: HALB_API's whole run, in this process, on a command
// line and a request file that are the input. Before the file separator:
// the arguments, one a line; after it: HALB_API.DAT (without a separator
// there is no request file). Whatever they hold, the run ends with one of
// the exit codes 0 to 6, a refused or unreadable request leaves the file as
// it was, a file HALB_API wrote is exactly one record, and a request run
// changes nothing of the record but its version and the request line.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fuzz/fuzz_support.h"
#include "tools/halb_api/request_file.h"
#include "tools/halb_api/request_rec.h"

int halb_api_main(int argc, char** argv);

namespace {

constexpr int kExitCodes = 7;
constexpr int kCannotRead = 3, kVersionMismatch = 4, kRefused = 6;

std::vector<std::string> Arguments(std::string_view text) {
  std::vector<std::string> args = {(fuzz_support::ScratchFolder() / "halb_api").string()};
  while (!text.empty()) {
    size_t end = text.find('\n');
    // An argument ends at its first NUL, as in every command line.
    const std::string_view arg = text.substr(0, end);
    args.emplace_back(arg.substr(0, arg.find('\0')));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return args;
}

int Run(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return fuzz_support::RunToHalt([&] { halb_api_main(int(args.size()), argv.data()); });
}

halb_api::RequestRec builtIn;

bool IsInit(std::string word) {
  for (char& c : word) c = char(std::toupper(static_cast<unsigned char>(c)));
  return word == "INIT";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::EnterScratchFolder("halb_api_fuzz");
  fuzz_support::QuietConsole();
  builtIn = halb_api::Request;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t present = 0;
  const auto files = fuzz_support::SplitFiles(data, size, 2, &present);
  const bool hasFile = present == 2;
  if (hasFile) {
    fuzz_support::WriteFile("HALB_API.DAT", files[1]);
  } else {
    fuzz_support::RemoveFile("HALB_API.DAT");
  }
  halb_api::Request = builtIn;
  std::vector<std::string> args = Arguments(files[0]);
  const int code = Run(args);
  if (code < 0 || code >= kExitCodes) __builtin_trap();
  const std::string after = fuzz_support::ReadFileText("HALB_API.DAT");
  if ((code == kCannotRead || code == kVersionMismatch || code == kRefused) && hasFile &&
      after != files[1])
    __builtin_trap();
  if (code == 0 && after.size() != halb_api::kRequestRecSize) __builtin_trap();
  // Reserved and the service flags follow the version byte.
  const size_t kept = 1 + 1 + halb_api::kServiceCount;
  const bool requestRun = args.size() > 1 && !IsInit(args[1]);
  if (code == 0 && requestRun && hasFile && after.compare(1, kept - 1, files[1], 1, kept - 1) != 0)
    __builtin_trap();
  return 0;
}
