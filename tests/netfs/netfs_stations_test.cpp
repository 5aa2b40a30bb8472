// Both importers as stations on two machines: each station works in the
// one database folder through one of two mounts of a network file system
// (HALB_NETFS_FOLDERS="A:B", two mount points of one volume, set by
// tests/netfs/two_machines.sh), the stations alternating between them.
// Without the variable every test is skipped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/tools/importer_support/busy_runs.h"
#include "tests/tools/importer_support/stations.h"
#include "tests/tools/postload/message_files.h"
#include "tests/tools/postload/postload_child.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/rostload_child.h"

namespace {

using importer_test::StationEnv;

// What the tests need to know of one importer: its blocks numbered from
// `first`, each named by what it echoes, and what is stored of them.
struct NetImporter {
  const char* name;
  importer_test::StationProgram program;
  std::string (*list)(int first, int count);
  std::string (*nameOf)(int number);
  std::multiset<std::string> (*stored)(const std::string& folder);
  std::string (*verify)(const std::string& folder);
};

std::string CallerName(int number) {
  return "CALLER " + std::to_string(number);
}
std::string Callers(int first, int count) {
  std::string list;
  for (int n = first; n < first + count; ++n)
    list += rostload_test::Block({{"NAME", CallerName(n)}, {"SECURITY", std::to_string(n % 99)}});
  return list;
}
std::multiset<std::string> StoredCallers(const std::string& folder) {
  std::multiset<std::string> names;
  for (const std::string& record : rostload_test::ReadCallerBase(folder).records)
    if (rostload_test::IsLive(record)) names.insert(rostload_test::NameOf(record));
  return names;
}

std::string Subject(int number) {
  return "MESSAGE " + std::to_string(number);
}
std::string Messages(int first, int count) {
  std::string list;
  for (int n = first; n < first + count; ++n) {
    char date[32];
    std::snprintf(date, sizeof date, "06-01-1993 %02d:%02d:%02d", n / 3600, n / 60 % 60, n % 60);
    list += postload_test::Numbered(n, Subject(n), date);
  }
  return list;
}
std::multiset<std::string> StoredMessages(const std::string& folder) {
  const std::vector<std::string> subjects = postload_test::StoredSubjects(folder);
  return {subjects.begin(), subjects.end()};
}

const NetImporter kImporters[] = {
    {"Rostload",
     {rostload_test::Rostload(), "NAME"},
     Callers,
     CallerName,
     StoredCallers,
     rostload_test::VerifyCallerBase},
    {"Postload",
     {postload_test::Postload(), "SUBJECT"},
     Messages,
     Subject,
     StoredMessages,
     postload_test::VerifyMailBase},
};

void PrintTo(const NetImporter& importer, std::ostream* os) {
  *os << importer.name;
}

// A folder of its own for each test, made through the first mount and
// named alike through the second, removed at the end.
class NetStations : public ::testing::TestWithParam<NetImporter> {
 protected:
  void SetUp() override {
    const char* folders = std::getenv("HALB_NETFS_FOLDERS");
    const std::string text = folders ? folders : "";
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
      GTEST_SKIP() << "HALB_NETFS_FOLDERS names no two mounts (tests/netfs/two_machines.sh)";
    // Short: the engine takes names of at most 64 characters.
    static int tests = 0;
    const std::string name = "t" + std::to_string(getpid()) + "-" + std::to_string(++tests);
    a_ = text.substr(0, colon) + "/" + name;
    b_ = text.substr(colon + 1) + "/" + name;
    ASSERT_EQ(mkdir(a_.c_str(), 0755), 0) << a_;
    ASSERT_TRUE(std::filesystem::is_directory(b_)) << b_ << " is not the folder seen through A";
  }
  void TearDown() override {
    std::error_code ignored;
    if (!a_.empty()) std::filesystem::remove_all(a_, ignored);
  }

  void Load(const std::string& folder, const std::string& list) {
    halbtest::WriteFile(folder + "/" + GetParam().program.importer.listName, list);
    const halbtest::RunResult run =
        importer_test::RunImporter(GetParam().program.importer, folder, StationEnv(1));
    ASSERT_EQ(run.exitCode, 0) << run.out;
  }
  void AddNames(std::multiset<std::string>& names, int first, int count) {
    for (int n = first; n < first + count; ++n) names.insert(GetParam().nameOf(n));
  }
  // The database sound for the engine's reading and for isamtool check.
  void ExpectSound(const std::string& folder) {
    EXPECT_EQ(GetParam().verify(folder), "");
    EXPECT_EQ(importer_test::IsamtoolCheck(GetParam().program.importer, folder), "");
  }

  std::string a_, b_;
};

// Station 1 through mount A frozen at the start of its final rebuild, its
// saved file on disk; station 2 through mount B finds the database busy and
// takes nothing of it, then loads its list once station 1 has ended.
TEST_P(NetStations, StationFrozenInItsRebuildOnOneMachine) {
  const NetImporter& p = GetParam();
  ASSERT_NO_FATAL_FAILURE(Load(a_, p.list(1, 120)));
  const auto run =
      importer_test::RunFrozenStations(p.program, a_, p.list(1001, 120), p.list(2001, 20), b_);
  EXPECT_EQ(run.secondWhileFrozen, 0) << run.secondOutput;
  EXPECT_NE(run.secondOutput.find(importer_test::BusyQuestion(p.program.importer)),
            std::string::npos)
      << run.secondOutput;
  EXPECT_EQ(run.first, 0);
  EXPECT_EQ(run.secondAgain, 0);
  std::multiset<std::string> expected;
  AddNames(expected, 1, 120);
  AddNames(expected, 1001, 120);
  AddNames(expected, 2001, 20);
  EXPECT_EQ(p.stored(b_), expected);
  ExpectSound(b_);
}

// Rounds of two, three and four stations at once, alternating between the
// mounts, with kills at random moments, each round ended by one clean run:
// every block a station echoed and went on from is stored exactly once.
TEST_P(NetStations, CrowdOnTwoMachinesWithKillsLosesNothing) {
  constexpr int kBlocksEach = 15;
  const NetImporter& p = GetParam();
  ASSERT_NO_FATAL_FAILURE(Load(a_, p.list(1, 10)));
  std::multiset<std::string> expected;
  AddNames(expected, 1, 10);
  const uint32_t seed = ::testing::UnitTest::GetInstance()->random_seed();
  for (int stations = 2; stations <= 4; ++stations) {
    std::vector<std::string> lists;
    for (int s = 0; s < stations; ++s)
      lists.push_back(p.list(1000 * stations + 100 * s, kBlocksEach));
    const std::vector<std::string> folders =
        stations % 2 ? std::vector<std::string>{a_, b_} : std::vector<std::string>{b_, a_};
    const importer_test::Crowd crowd =
        importer_test::RunCrowd(p.program, folders, lists, stations - 1, seed + stations);
    ASSERT_EQ(crowd.cleanExit, 0) << crowd.log;
    const std::multiset<std::string> stored = p.stored(a_);
    expected.insert(crowd.stored.begin(), crowd.stored.end());
    for (const std::string& name : crowd.maybe) {
      ASSERT_LE(stored.count(name), 1u) << name;
      if (stored.count(name) == 1) expected.insert(name);
    }
    ASSERT_EQ(stored, expected) << stations << " stations\n" << crowd.log;
    ASSERT_NO_FATAL_FAILURE(ExpectSound(a_));
  }
}

INSTANTIATE_TEST_SUITE_P(BothImporters, NetStations, ::testing::ValuesIn(kImporters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
