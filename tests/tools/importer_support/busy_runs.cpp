#include "tests/tools/importer_support/busy_runs.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/program_child.h"
#include "tests/tools/importer_support/other_station.h"

namespace importer_test {

std::string BusyQuestion(const Importer& importer) {
  return "The " + importer.kind + " file is temporarily busy. Try again? ";
}

void LoadForTheBusyRun(const BusyLoad& load, const halbtest::ScratchFolder& dir) {
  const Importer& importer = load.importer;
  halbtest::WriteFile(dir / importer.listName, load.storedList);
  ASSERT_EQ(RunImporter(importer, dir.Path()).exitCode, 0);
  ASSERT_NO_FATAL_FAILURE(OpenAsOtherStation(dir / importer.File(".DAT")));
  halbtest::WriteFile(dir / importer.listName, load.nextList);
}

void ExpectAnswerNEndsTheRun(const BusyLoad& load, const halbtest::ScratchFolder& dir) {
  const Importer& importer = load.importer;
  const std::string question = BusyQuestion(importer);
  HeldSlot slot(dir / importer.File(".DIA"), kOtherStationSlot);
  ASSERT_TRUE(slot.held());
  halbtest::ProgramChild child(
      {.program = importer.program, .folder = dir.Path(), .env = kStationOne});
  ASSERT_TRUE(child.ReadUntil(question)) << child.Output();
  child.Send("x");  // not an answer
  child.Send("n");
  EXPECT_EQ(child.Wait(), 0);
  // The answer is echoed as it was typed.
  EXPECT_EQ(child.Output(), importer.banner() + "\n" + question +
                                "n\n\n\nBTLockFileBlock failed.\nIsamErrorNum = 10330\n\n");
  slot.Release();
  EXPECT_FALSE(load.nextFound(dir.Path()));
}

void ExpectAnswerYTriesAgain(const BusyLoad& load, const halbtest::ScratchFolder& dir) {
  const Importer& importer = load.importer;
  const std::string question = BusyQuestion(importer);
  HeldSlot slot(dir / importer.File(".DIA"), kOtherStationSlot);
  ASSERT_TRUE(slot.held());
  halbtest::ProgramChild child(
      {.program = importer.program, .folder = dir.Path(), .env = kStationOne});
  ASSERT_TRUE(child.ReadUntil(question)) << child.Output();
  child.Send("y");
  ASSERT_TRUE(child.ReadUntil(question, 2)) << child.Output();
  slot.Release();
  child.Send("Y");
  EXPECT_EQ(child.Wait(), 0);
  const std::string askedLower = "\n" + question + "y\n\n", asked = "\n" + question + "Y\n\n";
  const std::string banner = importer.banner();
  EXPECT_EQ(child.Output().substr(0, banner.size() + askedLower.size() + asked.size()),
            banner + askedLower + asked);
  EXPECT_TRUE(load.storedFound(dir.Path()));
  EXPECT_TRUE(load.nextFound(dir.Path()));
}

}  // namespace importer_test
