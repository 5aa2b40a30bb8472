// libFuzzer target: MESSAGES.LST is the input. Every block the reader hands
// on must be a record of at most 25 text lines whose texts fit their fields
// and whose keys can be built, numbered 1, 2, 3 ... in order.
#include <cstddef>
#include <cstdint>

#include "common/message_list_reader.h"
#include "common/message_rec.h"
#include "platform/text_file.h"
#include "tests/support/fuzz/fuzz_support.h"

namespace {

using fuzz_support::CheckFits;

void CheckRecord(const MessageRec& rec) {
  CheckFits(rec.ToName);
  CheckFits(rec.FromName);
  CheckFits(rec.Subject);
  CheckFits(rec.Received);
  if (rec.TextLineCount < 0 || rec.TextLineCount > MessageTextLines) __builtin_trap();
  for (const auto& line : rec.TextLines) CheckFits(line);
  for (int16_t k = 1; k <= int16_t(MessageKeyCount); ++k) (void)MessageKey(rec, k);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::EnterScratchFolder("message_list_fuzz");
  fuzz_support::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::WriteFile("MESSAGES.LST", {reinterpret_cast<const char*>(data), size});
  platform::TextFile in;
  if (in.OpenRead("MESSAGES.LST") != 0) __builtin_trap();
  int32_t expected = 1;
  ReadMessageList(in, [&](MessageRec& rec, const std::string&, int32_t number) {
    if (number != expected++) __builtin_trap();
    CheckRecord(rec);
  });
  return 0;
}
