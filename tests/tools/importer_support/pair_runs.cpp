/*
 * Overlaps two runs of an importer on one folder by freezing the first with a signal at a known
 * line of its output, starting the second, and letting the first go on. Both read the same list
 * name, so the list is swapped between the two starts. The run functions only collect exit codes
 * and output; the Expect functions load a base of records first and afterwards compare the stored
 * names with those of all three lists.
 */
#include "tests/tools/importer_support/pair_runs.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/echo_line.h"

namespace importer_test {
namespace {

constexpr int kSmallPipe = 4096;  // keeps a station close behind its output
// How long the single station waits on the rebuild before it goes on:
// well inside the 2.3 seconds that an open waits for a lock.
constexpr auto kRebuildHeldFor = std::chrono::milliseconds(300);

// Puts `list` in place under the list's name without touching the file
// that a run may still be reading.
void ReplaceList(const std::string& path, const std::string& list) {
  halbtest::WriteFile(path + ".new", list);
  // The rename replaces only the name: a run that has the old list open goes on reading the old
  // contents to their end.
  std::filesystem::rename(path + ".new", path);
}

// The small pipe makes the program block once it is full, so a station cannot run far past the
// line the test is waiting for before the signal reaches it.
halbtest::RunOptions Run(const StationProgram& p, const std::string& folder, RunKind kind,
                         int station) {
  return {.program = p.importer.program,
          .folder = folder,
          .env = KindEnv(kind, station),
          .outputPipeSize = kSmallPipe};
}

}  // namespace

std::vector<std::string> KindEnv(RunKind kind, int station) {
  // A single station gets no network settings, and its station number is ignored.
  return kind == RunKind::kSingle ? std::vector<std::string>{} : StationEnv(station);
}

PairRun RunPair(const StationProgram& p, const std::string& folder, RunKind first, RunKind second,
                const std::string& firstList, const std::string& secondList) {
  PairRun result;
  const std::string list = folder + "/" + p.importer.listName;
  std::string echo = EchoLine(p.echoTag, "");
  // Cut before the value, the marker matches the echo of whichever block comes first.
  echo.resize(echo.size() - 2);  // up to the "["
  ReplaceList(list, firstList);
  halbtest::ProgramChild one(Run(p, folder, first, 1));
  one.CloseInput();
  // Without the echo nothing more is run, and the exit codes still at -1 make the caller's checks
  // fail.
  if (!one.ReadUntil(echo)) return result;
  // The first station is stopped before the list changes and stays stopped for the whole second
  // run, so the fileblock is open throughout.
  one.Signal(SIGSTOP);
  ReplaceList(list, secondList);
  const halbtest::RunResult two = RunImporter(p.importer, folder, KindEnv(second, 2));
  result.secondWhileOpen = two.exitCode;
  result.secondOutput = two.out;
  // A stopped process cannot end, so it must be continued before the wait.
  one.Signal(SIGCONT);
  result.first = one.Wait();
  // Run again only when it stored nothing: what a run echoed as stored
  // must be there without a second load.
  if (EchoedValues(two.out, p.echoTag).empty())
    result.secondAgain = RunImporter(p.importer, folder, KindEnv(second, 2)).exitCode;
  return result;
}

RebuildMarkRun RunSingleBesideARebuild(const StationProgram& p, const std::string& folder,
                                       const std::string& networkedList,
                                       const std::string& singleList) {
  RebuildMarkRun result;
  const std::string list = folder + "/" + p.importer.listName;
  ReplaceList(list, networkedList);
  halbtest::ProgramChild one(Run(p, folder, RunKind::kNetworked, 1));
  one.CloseInput();
  // This progress line shows that the rebuild has begun, and stopping the station here keeps the
  // database held.
  if (!one.ReadUntil("Working on key --> 0 ")) return result;
  one.Signal(SIGSTOP);
  ReplaceList(list, singleList);
  halbtest::ProgramChild single({.program = p.importer.program, .folder = folder});
  single.CloseInput();
  // Gives the single station time to start and reach its open while the rebuild is still frozen.
  // The result does not depend on exact timing, since the caller accepts both a wait that succeeds
  // and a refusal.
  std::this_thread::sleep_for(kRebuildHeldFor);
  one.Signal(SIGCONT);
  result.networked = one.Wait();
  result.single = single.Wait();
  result.singleOutput = single.Output();
  // After a successful run singleAgain keeps its 0, so the caller can check it in either case.
  if (result.single != 0) result.singleAgain = RunImporter(p.importer, folder).exitCode;
  return result;
}

namespace {

// The number ranges do not overlap: 1 to 300, 1001 to 1060 and 2001 to 2060, 420 names in the end.
// A lost or doubled name thus points to the run it came from.
constexpr int kStored = 300, kFirst = 1001, kSecond = 2001, kEach = 60;

void AddNames(const PairProgram& p, std::multiset<std::string>& names, int first, int count) {
  for (int n = first; n < first + count; ++n) names.insert(p.name(n));
}

// The names stored more or fewer times than expected, with both counts.
std::string Difference(const std::multiset<std::string>& stored,
                       const std::multiset<std::string>& expected) {
  // The union of both sides is walked, so a name that is missing and one that was not expected
  // both show up. A block stored twice reads "stored 2, expected 1".
  std::set<std::string> names(stored.begin(), stored.end());
  names.insert(expected.begin(), expected.end());
  std::string text;
  for (const std::string& name : names)
    if (stored.count(name) != expected.count(name))
      text += name + ": stored " + std::to_string(stored.count(name)) + ", expected " +
              std::to_string(expected.count(name)) + "\n";
  return text;
}

// Returns nothing because ASSERT_EQ needs a void function; callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop when the base load fails.
void LoadStored(const PairProgram& p, const halbtest::ScratchFolder& dir) {
  halbtest::WriteFile(dir / p.station.importer.listName, p.list(1, kStored));
  ASSERT_EQ(RunImporter(p.station.importer, dir.Path()).exitCode, 0);
}

}  // namespace

void ExpectPairLosesNothing(const PairProgram& p, RunKind first, RunKind second) {
  halbtest::ScratchFolder dir;
  ASSERT_NO_FATAL_FAILURE(LoadStored(p, dir));
  const PairRun run =
      RunPair(p.station, dir.Path(), first, second, p.list(kFirst, kEach), p.list(kSecond, kEach));
  const bool single = second == RunKind::kSingle;
  // A single station ends with 1 when the fileblock is in use. A networked one is asked whether to
  // try again and ends with 0, so only the text shows that it was refused.
  EXPECT_EQ(run.secondWhileOpen, single ? 1 : 0) << run.secondOutput;
  const std::string refusal = single ? "The database is in use elsewhere.\n" : "Try again? ";
  EXPECT_NE(run.secondOutput.find(refusal), std::string::npos) << run.secondOutput;
  EXPECT_EQ(run.first, 0);
  EXPECT_EQ(run.secondAgain, 0);
  // A multiset keeps the number of copies, which a set would hide.
  std::multiset<std::string> expected;
  AddNames(p, expected, 1, kStored);
  AddNames(p, expected, kFirst, kEach);
  AddNames(p, expected, kSecond, kEach);
  EXPECT_EQ(Difference(p.stored(dir.Path()), expected), "");
  EXPECT_EQ(IsamtoolCheck(p.station.importer, dir.Path()), "");
}

void ExpectSingleBesideARebuildLosesNothing(const PairProgram& p) {
  halbtest::ScratchFolder dir;
  ASSERT_NO_FATAL_FAILURE(LoadStored(p, dir));
  const RebuildMarkRun run =
      RunSingleBesideARebuild(p.station, dir.Path(), p.list(kFirst, kEach), p.list(kSecond, kEach));
  EXPECT_EQ(run.networked, 0);
  // Either the open waited long enough and the list was loaded, or it was refused; -1 means the
  // run never got that far.
  EXPECT_TRUE(run.single == 0 || run.single == 1) << run.singleOutput;
  EXPECT_EQ(run.singleAgain, 0) << run.singleOutput;
  std::multiset<std::string> expected;
  AddNames(p, expected, 1, kStored);
  AddNames(p, expected, kFirst, kEach);
  AddNames(p, expected, kSecond, kEach);
  EXPECT_EQ(Difference(p.stored(dir.Path()), expected), "") << run.singleOutput;
  EXPECT_EQ(IsamtoolCheck(p.station.importer, dir.Path()), "");
}

}  // namespace importer_test
