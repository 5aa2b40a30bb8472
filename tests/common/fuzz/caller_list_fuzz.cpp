// libFuzzer target: CALLERS.LST is the input. Every block the reader hands
// on must be a record whose texts fit their fields and whose keys can be
// built, numbered 1, 2, 3 ... in order.
#include <cstddef>
#include <cstdint>

#include "common/caller_list_reader.h"
#include "common/caller_rec.h"
#include "platform/text_file.h"
#include "tests/support/fuzz/fuzz_support.h"

namespace {

using fuzz_support::CheckFits;

void CheckRecord(const CallerRec& rec) {
  CheckFits(rec.Business);
  CheckFits(rec.Name);
  CheckFits(rec.Address);
  CheckFits(rec.City);
  CheckFits(rec.Password);
  CheckFits(rec.DataPhone);
  for (int16_t k = 1; k <= int16_t(CallerKeyCount); ++k) (void)CallerKey(rec, k);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::EnterScratchFolder("caller_list_fuzz");
  fuzz_support::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::WriteFile("CALLERS.LST", {reinterpret_cast<const char*>(data), size});
  platform::TextFile in;
  if (in.OpenRead("CALLERS.LST") != 0) __builtin_trap();
  int32_t expected = 1;
  ReadCallerList(in, [&](CallerRec& rec, int32_t number) {
    if (number != expected++) __builtin_trap();
    CheckRecord(rec);
  });
  return 0;
}
