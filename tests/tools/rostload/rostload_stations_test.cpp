// ROSTLOAD on a caller database that several stations share (network type
// 2): a rebuild keeps every other station out for its whole length, a
// station meeting it treats the database as busy, and a crowd of stations
// with random kills among them loses no caller.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <set>
#include <string>

#include "isam/isam.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/busy_runs.h"
#include "tests/tools/importer_support/stations.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {
namespace {

using importer_test::StationEnv;

const importer_test::StationProgram kRostload{Rostload(), "NAME"};
const std::string kQuestion = importer_test::BusyQuestion(Rostload());
const std::string kNotDone = "The database is in use elsewhere: the rebuild was not done.";

std::string Callers(const std::string& prefix, int count) {
  std::string list;
  for (int i = 1; i <= count; ++i)
    list += Block({{"NAME", prefix + " " + std::to_string(i)}, {"SECURITY", std::to_string(i)}});
  return list;
}

void AddNames(std::multiset<std::string>& names, const std::string& prefix, int count) {
  for (int i = 1; i <= count; ++i) names.insert(prefix + " " + std::to_string(i));
}

std::multiset<std::string> StoredNames(const std::string& folder) {
  std::multiset<std::string> names;
  for (const std::string& record : ReadCallerBase(folder).records)
    if (IsLive(record)) names.insert(NameOf(record));
  return names;
}

// The names stored more or fewer times than expected, with both counts.
std::string Difference(const std::multiset<std::string>& stored,
                       const std::multiset<std::string>& expected) {
  std::set<std::string> names(stored.begin(), stored.end());
  names.insert(expected.begin(), expected.end());
  std::string text;
  for (const std::string& name : names)
    if (stored.count(name) != expected.count(name))
      text += name + ": stored " + std::to_string(stored.count(name)) + ", expected " +
              std::to_string(expected.count(name)) + "\n";
  return text;
}

void LoadAsStationOne(const halbtest::ScratchFolder& dir, const std::string& list) {
  halbtest::WriteFile(dir / "CALLERS.LST", list);
  const RunResult run = RunRostload(dir.Path(), {}, StationEnv(1));
  ASSERT_EQ(run.exitCode, 0) << run.out;
}

// Station 1 stopped at the start of its final rebuild, with its saved file on
// disk: station 2 finds the database busy and takes nothing of it.
void FrozenInItsRebuild() {
  halbtest::ScratchFolder dir;
  ASSERT_NO_FATAL_FAILURE(LoadAsStationOne(dir, Callers("OLD", 150)));
  const auto run = importer_test::RunFrozenStations(kRostload, dir.Path(), Callers("NEW", 150),
                                                    Callers("TWO", 20));
  EXPECT_EQ(run.secondWhileFrozen, 0) << run.secondOutput;
  EXPECT_NE(run.secondOutput.find(kQuestion), std::string::npos) << run.secondOutput;
  EXPECT_EQ(run.first, 0);
  EXPECT_EQ(run.secondAgain, 0);
  std::multiset<std::string> expected;
  AddNames(expected, "OLD", 150);
  AddNames(expected, "NEW", 150);
  AddNames(expected, "TWO", 20);
  EXPECT_EQ(StoredNames(dir.Path()), expected);
  EXPECT_EQ(VerifyCallerBase(dir.Path()), "");
  EXPECT_EQ(importer_test::IsamtoolCheck(kRostload.importer, dir.Path()), "");
}

TEST(RostloadStations, StationFrozenInItsRebuildLosesNoCaller) {
  FrozenInItsRebuild();
}

// As on a file system without the no-replace rename (a network file
// system's mount): the rebuild's renames check the new name first.
TEST(RostloadStations, StationFrozenInItsRebuildLosesNoCallerWithCheckedRename) {
  setenv("HALB_NO_NOREPLACE", "1", 1);
  FrozenInItsRebuild();
  unsetenv("HALB_NO_NOREPLACE");
}

// Rounds of six stations at once, three kills among them at random moments,
// each round ended by one clean run: every caller that a station echoed and
// went on from is stored exactly once, and nothing else but what was there.
TEST(RostloadStations, CrowdWithKillsLosesNothing) {
  constexpr int kRounds = 4, kStations = 6, kKills = 3, kCallersEach = 25;
  halbtest::ScratchFolder dir;
  ASSERT_NO_FATAL_FAILURE(LoadAsStationOne(dir, Callers("OLD", 20)));
  std::multiset<std::string> expected;
  AddNames(expected, "OLD", 20);
  const uint32_t seed = ::testing::UnitTest::GetInstance()->random_seed();
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::string> lists;
    for (int s = 0; s < kStations; ++s)
      lists.push_back(
          Callers("R" + std::string(1, char('A' + round)) + char('A' + s), kCallersEach));
    const importer_test::Crowd crowd =
        importer_test::RunCrowd(kRostload, dir.Path(), lists, kKills, seed + round);
    ASSERT_EQ(crowd.cleanExit, 0) << crowd.log;
    const std::multiset<std::string> stored = StoredNames(dir.Path());
    expected.insert(crowd.stored.begin(), crowd.stored.end());
    for (const std::string& name : crowd.maybe) {
      ASSERT_LE(stored.count(name), 1u) << name;
      if (stored.count(name) == 1) expected.insert(name);
    }
    ASSERT_EQ(Difference(stored, expected), "") << "round " << round << "\n" << crowd.log;
    ASSERT_EQ(VerifyCallerBase(dir.Path()), "");
    ASSERT_EQ(importer_test::IsamtoolCheck(kRostload.importer, dir.Path()), "");
  }
}

}  // namespace
}  // namespace rostload_test
