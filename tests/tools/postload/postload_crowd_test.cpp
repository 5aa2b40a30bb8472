// POSTLOAD runs beside each other on one message database, single stations
// and stations of a network mixed, each frozen right after it took a lock
// while another runs (see importer_support/crowd_runs.h): no message that a
// run stored is lost or stored twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/crowd_runs.h"
#include "tests/tools/postload/message_files.h"
#include "tests/tools/postload/postload_child.h"

namespace postload_test {
namespace {

constexpr int kMessagesEach = 20;

// Station `owner`'s messages: 100 * owner + 1 onwards, each with a subject
// and a date of its own.
std::string MessagesOf(int owner) {
  std::string list;
  for (int n = 100 * owner + 1; n <= 100 * owner + kMessagesEach; ++n) {
    char date[32];
    std::snprintf(date, sizeof date, "06-01-1993 %02d:%02d:%02d", n / 3600, n / 60 % 60, n % 60);
    list += Numbered(n, "MESSAGE " + std::to_string(n), date);
  }
  return list;
}

std::multiset<std::string> Stored(const std::string& folder) {
  const std::vector<std::string> subjects = StoredSubjects(folder);
  return {subjects.begin(), subjects.end()};
}

const importer_test::CrowdProgram& Program() {
  static const importer_test::CrowdProgram program{.importer = Postload(),
                                                   .echoTag = "SUBJECT",
                                                   .blocksEach = kMessagesEach,
                                                   .list = MessagesOf,
                                                   .stored = Stored,
                                                   .verify = VerifyMailBase};
  return program;
}

class PostloadCrowd : public ::testing::TestWithParam<importer_test::CrowdScenario> {};

TEST_P(PostloadCrowd, LosesNoMessage) {
  halbtest::ScratchFolder dir;
  EXPECT_EQ(importer_test::PlayCrowd(Program(), GetParam(), dir.Path()), "");
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PostloadCrowd,
                         ::testing::ValuesIn(importer_test::CrowdScenarios()),
                         [](const auto& info) { return info.param.name; });

// A fixed seed: the same rounds in every run of the suite.
constexpr uint32_t kRandomSeed = 22;
INSTANTIATE_TEST_SUITE_P(Drawn, PostloadCrowd,
                         ::testing::ValuesIn(importer_test::RandomCrowdScenarios(kRandomSeed, 3)),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace postload_test
