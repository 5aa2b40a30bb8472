// POSTLOAD on a message database that several stations share (network type
// 2): a rebuild keeps every other station out for its whole length, and a
// crowd of stations with random kills among them loses no message.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/busy_runs.h"
#include "tests/tools/importer_support/stations.h"
#include "tests/tools/postload/message_files.h"
#include "tests/tools/postload/postload_child.h"

namespace postload_test {
namespace {

using importer_test::StationEnv;

const importer_test::StationProgram kPostload{Postload(), "SUBJECT"};
const std::string kQuestion = importer_test::BusyQuestion(Postload());

// Messages `first` to `first + count - 1`, each with a number, a subject and
// a date of its own.
std::string Messages(int first, int count) {
  std::string list;
  for (int n = first; n < first + count; ++n) {
    char date[32];
    std::snprintf(date, sizeof date, "06-01-1993 %02d:%02d:%02d", n / 3600, n / 60 % 60, n % 60);
    list += Numbered(n, "MESSAGE " + std::to_string(n), date);
  }
  return list;
}

void AddSubjects(std::multiset<std::string>& subjects, int first, int count) {
  for (int n = first; n < first + count; ++n) subjects.insert("MESSAGE " + std::to_string(n));
}

std::multiset<std::string> Stored(const std::string& folder) {
  const std::vector<std::string> subjects = StoredSubjects(folder);
  return {subjects.begin(), subjects.end()};
}

void LoadAsStationOne(const halbtest::ScratchFolder& dir, const std::string& list) {
  halbtest::WriteFile(dir / "MESSAGES.LST", list);
  const RunResult run = RunPostload(dir.Path(), StationEnv(1));
  ASSERT_EQ(run.exitCode, 0) << run.out;
}

TEST(PostloadStations, StationFrozenInItsRebuildLosesNoMessage) {
  halbtest::ScratchFolder dir;
  ASSERT_NO_FATAL_FAILURE(LoadAsStationOne(dir, Messages(1, 120)));
  const auto run = importer_test::RunFrozenStations(kPostload, dir.Path(), Messages(1001, 120),
                                                    Messages(2001, 20));
  EXPECT_EQ(run.secondWhileFrozen, 0) << run.secondOutput;
  EXPECT_NE(run.secondOutput.find(kQuestion), std::string::npos) << run.secondOutput;
  EXPECT_EQ(run.first, 0);
  EXPECT_EQ(run.secondAgain, 0);
  std::multiset<std::string> expected;
  AddSubjects(expected, 1, 120);
  AddSubjects(expected, 1001, 120);
  AddSubjects(expected, 2001, 20);
  EXPECT_EQ(Stored(dir.Path()), expected);
  EXPECT_EQ(VerifyMailBase(dir.Path()), "");
  EXPECT_EQ(importer_test::IsamtoolCheck(kPostload.importer, dir.Path()), "");
}

// Rounds of five stations at once with three kills among them, each ended by
// one clean run: every message a station echoed and went on from is stored
// exactly once.
TEST(PostloadStations, CrowdWithKillsLosesNothing) {
  constexpr int kRounds = 2, kStations = 5, kKills = 3, kMessagesEach = 20;
  halbtest::ScratchFolder dir;
  ASSERT_NO_FATAL_FAILURE(LoadAsStationOne(dir, Messages(1, 20)));
  std::multiset<std::string> expected;
  AddSubjects(expected, 1, 20);
  const uint32_t seed = ::testing::UnitTest::GetInstance()->random_seed();
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::string> lists;
    for (int s = 0; s < kStations; ++s)
      lists.push_back(Messages(1000 * (round + 1) + 100 * s, kMessagesEach));
    const importer_test::Crowd crowd =
        importer_test::RunCrowd(kPostload, dir.Path(), lists, kKills, seed + round);
    ASSERT_EQ(crowd.cleanExit, 0) << crowd.log;
    const std::multiset<std::string> stored = Stored(dir.Path());
    expected.insert(crowd.stored.begin(), crowd.stored.end());
    for (const std::string& subject : crowd.maybe) {
      ASSERT_LE(stored.count(subject), 1u) << subject;
      if (stored.count(subject) == 1) expected.insert(subject);
    }
    ASSERT_EQ(stored, expected) << "round " << round << "\n" << crowd.log;
    ASSERT_EQ(VerifyMailBase(dir.Path()), "");
    ASSERT_EQ(importer_test::IsamtoolCheck(kPostload.importer, dir.Path()), "");
  }
}

}  // namespace
}  // namespace postload_test
