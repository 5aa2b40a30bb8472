// ROSTLOAD on a disk that fills (see importer_support/full_disk_runs.h): no
// caller that was stored is lost.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/importer_support/full_disk_runs.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {
namespace {

using importer_test::FullDisk;

constexpr int kCallers = 100;

std::string Name(int i) {
  return "CALLER " + std::to_string(i);
}

std::string List(int callers) {
  std::string list;
  for (int i = 1; i <= callers; ++i) list += Block({{"NAME", Name(i)}});
  return list;
}

// Every caller of the list, once: the name key is unique.
void ExpectEveryCaller(const std::string& folder, int callers) {
  EXPECT_EQ(ReadCallerBase(folder).live, callers);
  EXPECT_EQ(VerifyCallerBase(folder), "");
  for (int i = 1; i <= callers; ++i) {
    EXPECT_NE(FindByNameKey(folder, std::to_string(i) + "CALLER"), 0) << Name(i);
  }
}

const importer_test::FullDiskLoad& Load() {
  static const importer_test::FullDiskLoad load{Rostload(), List, ExpectEveryCaller};
  return load;
}

// Files may grow to about one index page per key: 57 callers fit.
TEST(RostloadFullDisk, UnderAFileSizeLimitAndThenWithout) {
  importer_test::ExpectLoadUnderAFileSizeLimit(Load(), 70, 18300, 57);
}

class RostloadOnAFullDisk : public ::testing::TestWithParam<FullDisk> {};

TEST_P(RostloadOnAFullDisk, ReportsItLosesNothingAndCompletesOnceFreed) {
  importer_test::ExpectFullDiskReportedAndRecovered(Load(), kCallers, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rostload, RostloadOnAFullDisk,
                         ::testing::Values(FullDisk{"PartWayThroughTheList", 32768, true},
                                           FullDisk{"DuringTheRebuild", 57344, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rostload_test
