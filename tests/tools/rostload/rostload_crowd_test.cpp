// ROSTLOAD runs beside each other on one caller database, single stations
// and stations of a network mixed, each frozen right after it took a lock
// while another runs (see importer_support/crowd_runs.h): no caller that a
// run stored is lost or stored twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/crowd_runs.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {
namespace {

constexpr int kCallersEach = 20;

// Station `owner`'s callers: S<owner> 1 to S<owner> 20.
std::string CallersOf(int owner) {
  std::string list;
  for (int i = 1; i <= kCallersEach; ++i)
    list += Block({{"NAME", "S" + std::to_string(owner) + " " + std::to_string(i)},
                   {"SECURITY", std::to_string(i)}});
  return list;
}

std::multiset<std::string> StoredNames(const std::string& folder) {
  std::multiset<std::string> names;
  for (const std::string& record : ReadCallerBase(folder).records)
    if (IsLive(record)) names.insert(NameOf(record));
  return names;
}

const importer_test::CrowdProgram& Program() {
  static const importer_test::CrowdProgram program{.importer = Rostload(),
                                                   .echoTag = "NAME",
                                                   .blocksEach = kCallersEach,
                                                   .list = CallersOf,
                                                   .stored = StoredNames,
                                                   .verify = VerifyCallerBase};
  return program;
}

class RostloadCrowd : public ::testing::TestWithParam<importer_test::CrowdScenario> {};

TEST_P(RostloadCrowd, LosesNoCaller) {
  halbtest::ScratchFolder dir;
  EXPECT_EQ(importer_test::PlayCrowd(Program(), GetParam(), dir.Path()), "");
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RostloadCrowd,
                         ::testing::ValuesIn(importer_test::CrowdScenarios()),
                         [](const auto& info) { return info.param.name; });

// A fixed seed: the same rounds in every run of the suite.
constexpr uint32_t kRandomSeed = 22;
INSTANTIATE_TEST_SUITE_P(Drawn, RostloadCrowd,
                         ::testing::ValuesIn(importer_test::RandomCrowdScenarios(kRandomSeed, 3)),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace rostload_test
