// The sample installation in examples/legacy: it is what the generator
// writes, and ROSTDUMP converts it.
#include "tests/tools/rostdump/legacy_sample.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/rostdump/expected_list.h"
#include "tests/tools/rostdump/legacy_fixture.h"

namespace {

// Built from the source folder, so the tests find the sample from whatever folder they are started
// in.
const std::filesystem::path kSample = std::filesystem::path(HALB_SOURCE_DIR) / "examples/legacy";

// After a change to either generator function, make_legacy_sample has to be run again on
// examples/legacy, or this comparison fails.
TEST(LegacySample, CommittedFilesAreTheGeneratorsOutput) {
  EXPECT_EQ(halbtest::ReadFile(kSample / "CORVENTA.CNF"), legacy_fixture::SampleConfig());
  EXPECT_EQ(halbtest::ReadFile(kSample / "CORVUSRS.DAT"), legacy_fixture::SampleCallerFile());
}

TEST(LegacySample, ConvertsToFourCallers) {
  halbtest::ScratchFolder dir;
  // The run takes place on copies, because ROSTDUMP writes CALLERS.LST beside its input and
  // rewrites the header of CORVUSRS.DAT.
  for (const char* name : {"CORVENTA.CNF", "CORVUSRS.DAT"}) {
    std::filesystem::copy_file(kSample / name, dir / name);
  }
  const auto run = halbtest::RunProgram(
      {.program = HALB_BIN_ROSTDUMP, .folder = dir.Path(), .mergeErrors = true});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  using legacy_fixture::ExpectedBlock;
  // Numbers 1, 2, 4, 5: a skipped caller leaves a gap. The two blanks in record 5's name are kept,
  // though its USER line has one.
  EXPECT_EQ(halbtest::ReadFile(dir / "CALLERS.LST"),
            ExpectedBlock({1, "PETRA LINDQVIST", "555-0100", "HARBOUR", "100", "45", "1991", "03",
                           "15", "09", "12", "44"}) +
                ExpectedBlock({2, "JOHN SMITH", "555-0142", "TULIP7", "20", "45", "1991", "06",
                               "01", "14", "05", "33"}) +
                ExpectedBlock({4, "MARY ANN JONES", "", "KESTREL", "30", "45", "1990", "11", "30",
                               "20", "45", "00"}) +
                ExpectedBlock({5, "OLAV  VAN DER BERG", "555-0199", "NORTH", "10", "45", "1991",
                               "01", "02", "07", "08", "09"}));
}

}  // namespace
