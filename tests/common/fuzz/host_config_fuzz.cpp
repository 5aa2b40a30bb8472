// libFuzzer target: CORVENTA.CNF is the input. The reader must take any
// file without reading or writing outside its memory, keep at most 500
// entries and keep every field within its width.
#include <cstddef>
#include <cstdint>

#include "common/host_config.h"
#include "tests/support/fuzz/fuzz_support.h"

namespace {

constexpr int kStatusRow = 8;

bool FieldsFit(const CnfUser& user) {
  return user.Name.length <= user.Name.kMax && user.Password.length <= user.Password.kMax &&
         user.DataPhone.length <= user.DataPhone.kMax;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::EnterScratchFolder("host_config_fuzz");
  fuzz_support::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::WriteFile("CORVENTA.CNF", {reinterpret_cast<const char*>(data), size});
  ReadHostConfig(kStatusRow);
  if (Config.UserCount < 0 || Config.UserCount > MaxCnfUsers) __builtin_trap();
  for (int i = 1; i <= Config.UserCount; ++i) {
    if (!FieldsFit(Config.Users[i])) __builtin_trap();
  }
  return 0;
}
