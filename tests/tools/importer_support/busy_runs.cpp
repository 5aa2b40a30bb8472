/*
 * Runs an importer while another station's slot keeps it from locking the fileblock, and checks
 * what it prints and stores after each answer. LoadForTheBusyRun comes first: both checks need the
 * database, station table and next list it leaves in the folder. Each check then builds a BusyRun,
 * waits for the question before it answers, and releases the slot before it looks into the
 * database.
 */
#include "tests/tools/importer_support/busy_runs.h"

#include <gtest/gtest.h>

#include "isam/isam.h"
#include "tests/support/files.h"
#include "tests/support/program_child.h"
#include "tests/tools/importer_support/other_station.h"

namespace importer_test {

namespace {

// A run of the next list as station 1 while the other station holds its
// slot of the station table.
struct BusyRun {
  BusyRun(const BusyLoad& load, const halbtest::ScratchFolder& dir)
      : question(BusyQuestion(load.importer)),
        slot(dir / load.importer.File(".DIA"), kOtherStationSlot),
        child({.program = load.importer.program, .folder = dir.Path(), .env = kStationOne}) {}

  const std::string question;
  // Declared before the child, so the slot is taken before the importer starts; the other way
  // round the importer could get its lock and never ask.
  HeldSlot slot;
  halbtest::ProgramChild child;
};

}  // namespace

std::string BusyQuestion(const Importer& importer) {
  return "The " + importer.kind + " file is temporarily busy. Try again? ";
}

void LoadForTheBusyRun(const BusyLoad& load, const halbtest::ScratchFolder& dir) {
  const Importer& importer = load.importer;
  halbtest::WriteFile(dir / importer.listName, load.storedList);
  ASSERT_EQ(RunImporter(importer, dir.Path()).exitCode, 0);
  ASSERT_NO_FATAL_FAILURE(OpenAsOtherStation(dir / importer.File(".DAT")));
  // Both lists share one file name, so this one waits until the first run has ended.
  halbtest::WriteFile(dir / importer.listName, load.nextList);
}

void ExpectAnswerNEndsTheRun(const BusyLoad& load, const halbtest::ScratchFolder& dir) {
  BusyRun run(load, dir);
  const std::string& question = run.question;
  halbtest::ProgramChild& child = run.child;
  ASSERT_TRUE(run.slot.held());
  ASSERT_TRUE(child.ReadUntil(question)) << child.Output();
  child.Send("x");  // not an answer
  child.Send("n");
  // Giving up on a busy file still counts as an ordinary end, although the output reports the
  // failed lock.
  EXPECT_EQ(child.Wait(), 0);
  // The answer is echoed as it was typed.
  EXPECT_EQ(child.Output(), load.importer.banner() + "\n" + question +
                                "n\n\n\nBTLockFileBlock failed.\nIsamErrorNum = " +
                                std::to_string(IsamErrLockBusy) + "\n\n");
  run.slot.Release();
  EXPECT_FALSE(load.nextFound(dir.Path()));
}

void ExpectAnswerYTriesAgain(const BusyLoad& load, const halbtest::ScratchFolder& dir) {
  BusyRun run(load, dir);
  const std::string& question = run.question;
  halbtest::ProgramChild& child = run.child;
  ASSERT_TRUE(run.slot.held());
  ASSERT_TRUE(child.ReadUntil(question)) << child.Output();
  child.Send("y");
  // The output keeps the first question, so only a second occurrence shows that the importer tried
  // again.
  ASSERT_TRUE(child.ReadUntil(question, 2)) << child.Output();
  // Released before the second answer, or that try would find the file busy too.
  run.slot.Release();
  child.Send("Y");
  EXPECT_EQ(child.Wait(), 0);
  const std::string askedLower = "\n" + question + "y\n\n", asked = "\n" + question + "Y\n\n";
  const std::string banner = load.importer.banner();
  // Only the start is compared, as the output of the load itself follows.
  EXPECT_EQ(child.Output().substr(0, banner.size() + askedLower.size() + asked.size()),
            banner + askedLower + asked);
  EXPECT_TRUE(load.storedFound(dir.Path()));
  EXPECT_TRUE(load.nextFound(dir.Path()));
}

}  // namespace importer_test
