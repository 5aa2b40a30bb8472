// libFuzzer target: isamtool's check on a fileblock whose data and index
// files are the fuzzer's input (framing in check_fuzz_input.h). Any
// verdict is fine as long as nothing reads or writes outside its memory
// and nothing hangs; the files are never written.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "tests/tools/isamtool/fuzz/check_fuzz_input.h"
#include "tools/isamtool/commands.h"

namespace {

void WriteFile(const char* name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_fuzz::Files files = check_fuzz::Split(data, size);
  WriteFile(check_fuzz::kDataName, files.data);
  WriteFile(check_fuzz::kIndexName, files.index);
  isamtool::ReadLock noNetwork;
  std::ostringstream out, err;
  isamtool::RunCheck(check_fuzz::kBase, isamtool::RecordKind::kUnknown, noNetwork, out, err);
  return 0;
}
