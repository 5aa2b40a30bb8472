// libFuzzer target: ROSTDUMP's whole run, in this process, on a
// CORVENTA.CNF and a CORVUSRS.DAT that are the input (split at the file
// separator). Whatever the files hold, the run ends with exit code 0 or
// 1, and CORVUSRS.DAT keeps its size and every byte after the header
// record: only the header record is ever written back, and only to a file
// whose header states the record length (a file rejected at the open is
// left exactly as it was).
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/fuzz/fuzz_support.h"
#include "tools/rostdump/legacy_caller_rec.h"

int rostdump_main(int argc, char** argv);

namespace {

constexpr size_t kRecordLengthAt = 12;

bool StatesTheRecordLength(std::string_view file) {
  return file.size() >= LegacyCallerRecSize &&
         (uint8_t(file[kRecordLengthAt]) | uint8_t(file[kRecordLengthAt + 1]) << 8) ==
             LegacyCallerRecSize;
}

void CheckDataFileKept(std::string_view before) {
  const std::string after = fuzz_support::ReadFileText("CORVUSRS.DAT");
  if (after.size() != before.size()) __builtin_trap();
  if (!StatesTheRecordLength(before) && after != before) __builtin_trap();
  if (after.size() > LegacyCallerRecSize &&
      std::string_view(after).substr(LegacyCallerRecSize) != before.substr(LegacyCallerRecSize))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::EnterScratchFolder("rostdump_fuzz");
  fuzz_support::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto files = fuzz_support::SplitFiles(data, size, 2);
  fuzz_support::WriteFile("CORVENTA.CNF", files[0]);
  fuzz_support::WriteFile("CORVUSRS.DAT", files[1]);
  fuzz_support::RemoveFile("CALLERS.LST");
  char program[] = "rostdump";
  char* argv[] = {program, nullptr};
  const int code = fuzz_support::RunToHalt([&] { rostdump_main(1, argv); });
  if (code != 0 && code != 1) __builtin_trap();
  CheckDataFileKept(files[1]);
  return 0;
}
