/*
 * Cuts an import short at one numbered point after another and checks after each cut that nothing
 * already stored is lost. Every round starts from a fresh copy of the stored database, runs with a
 * fault plan, and counts from the output how many blocks were surely stored. Two plain runs then
 * follow, one with an empty list and one with the full list, each checked by the isam tool and by
 * the import's own check. The loop ends at the first run that completes uncut.
 */
#include "tests/tools/importer_support/power_cut_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/fault_injection.h"
#include "tests/support/files.h"
#include "tests/support/program_child.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/other_station.h"

namespace importer_test {
namespace {

// Blocks whose store had returned when the run ended: each echo starts
// after the store of the block before it; past the last block, all.
int BlocksReturned(const PowerCutImport& import, const std::string& output) {
  int echoes = 0;
  for (size_t at = output.find(import.echoMarker); at != std::string::npos;
       at = output.find(import.echoMarker, at + 1))
    ++echoes;
  // Three echoes mean two blocks returned, as the third may have been cut inside its store; no
  // echo gives 0, not -1. The rebuild's progress line comes after the last block, so then all
  // count.
  return output.find("Working on key") != std::string::npos ? import.blocks
                                                            : std::max(echoes - 1, 0);
}

void CopyDatabase(const PowerCutImport& import, const std::string& from,
                  const halbtest::ScratchFolder& to) {
  // Emptying the folder removes journals and saved files of the round before, which would
  // otherwise be taken for part of this one.
  for (const auto& entry : std::filesystem::directory_iterator(to.Path()))
    std::filesystem::remove_all(entry.path());
  // Files that do not exist are passed over, so an empty source folder gives a first run with no
  // database.
  for (const std::string& file : {import.importer.File(".DAT"), import.importer.File(".IX")})
    if (halbtest::FileExists(from + "/" + file))
      std::filesystem::copy_file(from + "/" + file, to / file);
  halbtest::WriteFile(to / import.importer.listName, import.list);
}

halbtest::RunResult Run(const PowerCutImport& import, const halbtest::ScratchFolder& dir,
                        const std::string& plan) {
  std::vector<std::string> env = import.env;
  if (!plan.empty()) env.push_back("HALB_FAULT=" + plan);
  return RunImporter(import.importer, dir.Path(), env);
}

// After a cut: a run with an empty list finishes what the cut left, and
// then the run with the same list stores every block.
void ExpectRecovered(const PowerCutImport& import, const halbtest::ScratchFolder& dir, int returned,
                     const std::string& where) {
  // The empty list comes first so that the check sees what recovery alone brought back; loading
  // the full list at once would hide a lost block by storing it again.
  halbtest::WriteFile(dir / import.importer.listName, "");
  halbtest::RunResult run = Run(import, dir, "");
  ASSERT_EQ(run.exitCode, 0) << where << ": the run after the cut\n" << run.out;
  ASSERT_EQ(IsamtoolCheck(import.importer, dir.Path()), "") << where << ": the run after the cut";
  ASSERT_EQ(import.check(dir.Path(), returned), "") << where << ", " << returned << " returned";
  halbtest::WriteFile(dir / import.importer.listName, import.list);
  run = Run(import, dir, "");
  ASSERT_EQ(run.exitCode, 0) << where << ": the run with the list again\n" << run.out;
  ASSERT_EQ(IsamtoolCheck(import.importer, dir.Path()), "") << where << ": run again";
  ASSERT_EQ(import.check(dir.Path(), import.blocks), "") << where << ", run again";
}

}  // namespace

PowerCutFigures CutEveryPoint(const PowerCutImport& import, const std::string& stored,
                              const std::string& action, int stride) {
  PowerCutFigures figures;
  halbtest::ScratchFolder dir;
  // There is no upper bound: the number of points is not known beforehand and shows itself when a
  // run gets through uncut. A stride of 3 tries points 1, 4, 7 and so on.
  for (int n = 1;; n += stride) {
    const std::string where = action + " at " + std::to_string(n);
    CopyDatabase(import, stored, dir);
    const halbtest::RunResult run = Run(import, dir, "p" + std::to_string(n) + ":" + action);
    // Another exit code means that point n lies past the end of the run, which must then have
    // succeeded with every block stored.
    if (run.exitCode != platform::kFaultExitCode) {
      EXPECT_EQ(run.exitCode, 0) << where << "\n" << run.out;
      EXPECT_EQ(import.check(dir.Path(), import.blocks), "") << where << ", uncut";
      break;
    }
    // Counts the cuts made, while lastPoint holds the position of the last one: cuts at 1, 4 and 7
    // give 3 points and a last point of 7.
    ++figures.points;
    figures.lastPoint = n;
    ExpectRecovered(import, dir, BlocksReturned(import, run.out), where);
    // A failed ASSERT leaves only ExpectRecovered, not this loop, so the failure is looked up here
    // and the first bad point ends the search.
    if (::testing::Test::HasFailure()) break;
  }
  return figures;
}

// GoogleTest finds this by its name and prints the variant's name in place of its raw bytes.
void PrintTo(const PowerCutVariant& variant, std::ostream* os) {
  *os << variant.name;
}

std::vector<PowerCutVariant> PowerCutVariants() {
  return {{"Added", false, {}, "cut"},
          {"AddedTorn", false, {}, "torn"},
          {"AddedOnANetwork", false, kStationOne, "cut"},
          {"Replaced", true, {}, "cut"},
          {"ReplacedOnANetwork", true, kStationOne, "cut"}};
}

void ExpectEveryCutRecovered(const PowerCutImport& import, const std::string& storedList,
                             const std::string& action, const std::string& label) {
  halbtest::ScratchFolder stored;
  halbtest::WriteFile(stored / import.importer.listName, storedList);
  ASSERT_EQ(RunImporter(import.importer, stored.Path(), import.env).exitCode, 0);
  // Before any cut, the stored database must pass the check with none of the import's blocks
  // returned.
  ASSERT_EQ(import.check(stored.Path(), 0), "");
  const PowerCutFigures figures = CutEveryPoint(import, stored.Path(), action, 1);
  // Guards against a fault plan that has no effect, where the loop would end at once and pass: 10
  // blocks need at least 41 cuts.
  EXPECT_GT(figures.points, 4 * import.blocks);
  std::printf("%s: %d power cuts\n", label.c_str(), figures.points);
}

void ExpectEveryFirstRunCutRecovered(const PowerCutImport& import, const std::string& action,
                                     const std::string& label) {
  halbtest::ScratchFolder nothing;  // no database to copy
  const PowerCutFigures figures = CutEveryPoint(import, nothing.Path(), action, 1);
  // After a failure the loop has stopped early, so a low count would only add a misleading second
  // message.
  if (!::testing::Test::HasFailure()) {
    EXPECT_GT(figures.points, 4 * import.blocks);
  }
  std::printf("%s: %d power cuts of a first run\n", label.c_str(), figures.points);
}

}  // namespace importer_test
