// isamtool check on a data file whose header states a record length far
// beyond the file: the check reports it within a small address space
// instead of taking a buffer of that length.
#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/isamtool/caller_base.h"
#include "tests/tools/isamtool/isamtool_run.h"

namespace isamtool_test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

constexpr long kAddressSpace = long{256} << 20;
constexpr size_t kRecordLengthAt = 12;

// isamtool check in `folder` with its address space limited: the exit code,
// or 128 + the signal that ended it.
int CheckInSmallAddressSpace(const std::string& folder) {
  return halbtest::RunProgram({.program = HALB_BIN_ISAMTOOL,
                               .folder = folder,
                               .args = {"check"},
                               .addressSpaceLimit = kAddressSpace})
      .exitCode;
}

TEST(IsamtoolMemory, ARecordLengthPastTheFileIsReportedNotAllocated) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's shadow memory needs more address space";
  StartEngine();
  halbtest::ScratchFolder dir;
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 5));
  std::string dat = halbtest::ReadFile(dir / "USRSFIL.DAT");
  PutInt32(dat, kRecordLengthAt, 0x7FFF0000);
  halbtest::WriteFile(dir / "USRSFIL.DAT", dat);
  EXPECT_EQ(CheckInSmallAddressSpace(dir.Path()), 1);
  EXPECT_EQ(RunIsamtool(dir.Path(), {"check"}).exitCode, 1);
}

}  // namespace
}  // namespace isamtool_test
