// isamtool copy of a caller database that another station (network type
// 2, played by this test process or by a run of rostload) may be working
// on, and isamtool repair beside such a station.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "isam/isam.h"
#include "tests/support/files.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/other_station.h"
#include "tests/tools/isamtool/caller_base.h"
#include "tests/tools/isamtool/isamtool_run.h"

namespace isamtool_test {
namespace {

namespace fs = std::filesystem;
using importer_test::kStationOne;

const std::vector<std::string> kAlone = {};
constexpr int kExitAtTheCut = 86;  // the fault seam's exit code, at a cut or an exit
const std::vector<std::string> kCopyFiles = {"USRSFIL.DAT", "USRSFIL.IX"};

fs::perms Mode(const std::string& path) {
  return fs::status(path).permissions();
}

class Copy : public importer_test::OtherStationTest {
 protected:
  void Prepare() override {
    ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 40));
    fs::create_directory(dir / "bk");
  }
  void TearDown() override {
    if (fb != nullptr) BTCloseFileBlock(fb);
    OtherStationTest::TearDown();
  }
  void OpenAsStation() {
    BTOpenFileBlock(fb, dir / "USRSFIL", false, false, true, true);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  std::vector<std::string> InCopy() { return halbtest::FolderEntries(dir / "bk"); }

  FileBlock fb = nullptr;
};

// The copy takes the database's names and modes; nothing else is left in
// the folder.
TEST_F(Copy, CopiesTheFilesWithTheirModesAndChecksTheCopy) {
  fs::permissions(dir / "USRSFIL.DAT", fs::perms(0640));
  fs::permissions(dir / "USRSFIL.IX", fs::perms(0604));
  for (const std::vector<std::string>& env : {kAlone, kStationOne}) {
    halbtest::RunResult run = RunIsamtool(dir.Path(), {"copy", "bk"}, env);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out,
              "USRSFIL: copied to bk/USRSFIL\nbk/USRSFIL: sound, 40 live records of callers, 6 "
              "keys\n");
    EXPECT_EQ(InCopy(), kCopyFiles);
    for (const char* file : {"USRSFIL.DAT", "USRSFIL.IX"}) {
      EXPECT_EQ(dir.Read(std::string("bk/") + file), dir.Read(file)) << file;
      EXPECT_EQ(Mode(dir / ("bk/" + std::string(file))), Mode(dir / file)) << file;
    }
    for (const std::string& file : kCopyFiles) fs::remove(dir / ("bk/" + file));
  }
}

TEST_F(Copy, NeverWritesOverAFileUnlessForced) {
  dir.Write("bk/USRSFIL.DAT", "an older copy");
  fs::permissions(dir / "bk/USRSFIL.DAT", fs::perms(0666));
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"copy", "USRSFIL", "bk"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err,
            "isamtool copy: bk/USRSFIL.DAT exists already; --force replaces it; nothing "
            "copied\n");
  EXPECT_EQ(InCopy(), std::vector<std::string>{"USRSFIL.DAT"});
  EXPECT_EQ(dir.Read("bk/USRSFIL.DAT"), "an older copy");
  run = RunIsamtool(dir.Path(), {"copy", "USRSFIL", "bk", "--force"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(dir.Read("bk/USRSFIL.DAT"), dir.Read("USRSFIL.DAT"));
  EXPECT_EQ(Mode(dir / "bk/USRSFIL.DAT"), Mode(dir / "USRSFIL.DAT"));
}

// What the engine would still have to do to the files, and files in the
// folder that the engine would take for the copy's own, refuse the copy;
// each with the command that mends it.
TEST_F(Copy, RefusesFilesNotAtRestAndAStrayFileBesideTheCopy) {
  const std::string dat = dir.Read("USRSFIL.DAT");
  std::string inUse = dat;
  inUse[20] = 1;
  struct Case {
    const char* file;
    std::string bytes;
    const char* said;
  } cases[] = {
      {"USRSFIL.SAV", dat,
       "USRSFIL.SAV is there: a rebuild is running or was cut; isamtool repair USRSFIL mends "
       "a cut one"},
      {"USRSFIL.DAT", inUse,
       "USRSFIL.DAT is marked in use: changes were not flushed; isamtool repair USRSFIL mends "
       "it"},
      {"USRSFIL.DIA", std::string(40, '\7'),
       "USRSFIL.DIA holds an unfinished journal; isamtool repair USRSFIL mends it"},
      {"bk/USRSFIL.DIA", "\0",
       "bk/USRSFIL.DIA is there: the engine would take it for the copy's own; move it away"},
      {"bk/usrsfil.sav", dat,
       "bk/USRSFIL.SAV is there: the engine would take it for the copy's own; move it away"},
  };
  for (const Case& c : cases) {
    dir.Write(c.file, c.bytes);
    halbtest::RunResult run = RunIsamtool(dir.Path(), {"copy", "USRSFIL", "bk"});
    EXPECT_EQ(run.exitCode, 2) << c.said;
    EXPECT_EQ(run.err, "isamtool copy: " + std::string(c.said) + "; nothing copied\n");
    EXPECT_EQ(run.out, "");
    fs::remove(dir / c.file);
    dir.Write("USRSFIL.DAT", dat);
    EXPECT_EQ(InCopy(), std::vector<std::string>{}) << c.said;
  }
  EXPECT_EQ(RunIsamtool(dir.Path(), {"copy", "USRSFIL", "bk"}).exitCode, 0);
}

// A station that died in the middle of adding a caller left its journal:
// the copy is refused and names the repair, whose open replays the journal
// as the importers' does; then the copy is taken.
TEST_F(Copy, AJournalLeftByADeadStationIsMendedByTheRepairItNames) {
  const std::string before = RunIsamtool(dir.Path(), {"export", "callers"}).out;
  dir.Write("CALLERS.LST", "BEGIN-CALLER-1\r\nNAME [A NEW CALLER]\r\nEND-CALLER\r\n");
  halbtest::RunResult died = halbtest::RunProgram(
      {.program = HALB_BIN_ROSTLOAD,
       .folder = dir.Path(),
       .args = {"log"},
       .env = {"HALB_NETTYPE=2", "HALB_STATION=2", "HALB_FAULT=w1:exit@USRSFIL.DAT"}});
  ASSERT_EQ(died.exitCode, kExitAtTheCut);
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"copy", "USRSFIL", "bk"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err,
            "isamtool copy: USRSFIL.DIA holds an unfinished journal; isamtool repair USRSFIL "
            "mends it; nothing copied\n");
  run = RunIsamtool(dir.Path(), {"repair", "USRSFIL"}, kStationOne);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "USRSFIL: rebuilt, 40 live records of callers, 6 keys\n");
  EXPECT_EQ(RunIsamtool(dir.Path(), {"export", "callers"}).out, before);
  run = RunIsamtool(dir.Path(), {"copy", "USRSFIL", "bk"}, kStationOne);
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

// The copy is the files as they are: a damaged index is copied and its
// check says so, with exit code 1.
TEST_F(Copy, ACopyThatIsNotSoundEndsWithExitCodeOne) {
  std::string ix = dir.Read("USRSFIL.IX");
  PutWord(ix, PageAt(1, GetInt32(ix, KeyHeaderAt(1) + 16)), 20);
  dir.Write("USRSFIL.IX", ix);
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"copy", "USRSFIL", "bk"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.out.find(" found\nbk/USRSFIL: to mend: isamtool repair bk/USRSFIL\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(dir.Read("bk/USRSFIL.IX"), ix);
}

TEST_F(Copy, RefusesBadUsage) {
  struct Case {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"copy"}, "NAME FOLDER is required"},
      {{"copy", "USRSFIL", "nowhere"}, "nowhere: not a folder; nothing copied"},
      {{"copy", "MISSING", "bk"}, "MISSING.DAT: cannot be opened for reading; nothing copied"},
      {{"copy", "USRSFIL", "."}, "./USRSFIL.DAT is the file copied; nothing copied"},
      {{"copy", "USRSFIL", ".", "--force"}, "./USRSFIL.DAT is the file copied; nothing copied"},
  };
  for (const Case& c : cases) {
    halbtest::RunResult run = RunIsamtool(dir.Path(), c.args);
    EXPECT_EQ(run.exitCode, 2) << c.said;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
  EXPECT_EQ(InCopy(), std::vector<std::string>{});
  halbtest::RunResult help = RunIsamtool(dir.Path(), {"copy", "--help"});
  EXPECT_NE(help.out.find("WRITES into FOLDER"), std::string::npos) << help.out;
}

// A copy that cannot be written leaves nothing of itself; one cut by a
// power failure at any change or commit leaves no data file in the folder
// that is not the whole copy, nor one without its index.
TEST_F(Copy, AFailedOrCutCopyLeavesNoPartOfItselfInPlace) {
  halbtest::RunResult full = halbtest::RunProgram({.program = HALB_BIN_ISAMTOOL,
                                                   .folder = dir.Path(),
                                                   .args = {"copy", "USRSFIL", "bk"},
                                                   .fileSizeLimit = 4096});
  EXPECT_EQ(full.exitCode, 2) << full.err;
  EXPECT_NE(full.err.find(": cannot be written (DOS error 39)"), std::string::npos) << full.err;
  EXPECT_EQ(InCopy(), std::vector<std::string>{});
  int cuts = 0;
  for (int n = 1;; ++n) {
    halbtest::RunResult run = RunIsamtool(dir.Path(), {"copy", "USRSFIL", "bk"},
                                          {"HALB_FAULT=p" + std::to_string(n) + ":cut"});
    if (run.exitCode != kExitAtTheCut) {
      EXPECT_EQ(run.exitCode, 0) << n << run.err;
      break;
    }
    ++cuts;
    if (fs::exists(dir / "bk/USRSFIL.DAT")) {
      EXPECT_EQ(dir.Read("bk/USRSFIL.DAT"), dir.Read("USRSFIL.DAT")) << n;
      EXPECT_EQ(dir.Read("bk/USRSFIL.IX"), dir.Read("USRSFIL.IX")) << n;
    } else if (fs::exists(dir / "bk/USRSFIL.IX")) {
      EXPECT_EQ(dir.Read("bk/USRSFIL.IX"), dir.Read("USRSFIL.IX")) << n;
    }
    fs::remove_all(dir / "bk");
    fs::create_directory(dir / "bk");
  }
  EXPECT_GE(cuts, 4);  // a write and a commit of each file at least
}

// A station holding the fileblock lock keeps the copy out with a network
// type; without one, a fileblock that stations share is refused, since
// nothing would keep them from writing during the copy.
TEST_F(Copy, AStationWorkingOnTheFileblockMakesItBusy) {
  ASSERT_NO_FATAL_FAILURE(OpenAsStation());
  BTLockFileBlock(fb);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"copy", "USRSFIL", "bk"}, kStationOne);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err,
            "isamtool copy: the fileblock is busy: another station holds its lock; nothing "
            "copied\n");
  run = RunIsamtool(dir.Path(), {"copy", "USRSFIL", "bk"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err,
            "isamtool copy: stations share this fileblock: copy it with HALB_NETTYPE set as "
            "they have it; nothing copied\n");
  EXPECT_EQ(InCopy(), std::vector<std::string>{});
  BTCloseFileBlock(fb);
  fb = nullptr;
  run = RunIsamtool(dir.Path(), {"copy", "USRSFIL", "bk"}, kStationOne);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(InCopy(), kCopyFiles);
}

// Another station has the fileblock open (network type 2): the repair,
// shared or alone, waits as the importers do and gives up with exit code 2.
class RepairBeside : public importer_test::OtherStationTest {
 protected:
  void Prepare() override {
    ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 40));
    BTOpenFileBlock(fb, dir / "USRSFIL", false, false, true, true);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  void TearDown() override {
    if (fb != nullptr) BTCloseFileBlock(fb);
    OtherStationTest::TearDown();
  }
  FileBlock fb = nullptr;
};

TEST_F(RepairBeside, AnotherStationsOpenMakesItBusy) {
  const std::string dat = dir.Read("USRSFIL.DAT"), ix = dir.Read("USRSFIL.IX");
  for (const std::vector<std::string>& env :
       {importer_test::kStationOne, std::vector<std::string>{}}) {
    halbtest::RunResult run = RunIsamtool(dir.Path(), {"repair"}, env);
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_EQ(run.err,
              "isamtool repair: USRSFIL: the database is in use elsewhere; nothing written, run "
              "again once it is free\n");
  }
  EXPECT_EQ(dir.Read("USRSFIL.DAT"), dat);
  EXPECT_EQ(dir.Read("USRSFIL.IX"), ix);
  BTCloseFileBlock(fb);
  fb = nullptr;
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"repair"}, importer_test::kStationOne);
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

// rostload as station 2 loads a list of the callers stored, 300 blocks
// each stored and flushed under the fileblock lock, then rebuilds. A copy
// is either refused as busy, leaving nothing, or holds the database as it
// was between two of the import's steps: every caller, with sound indexes.
class CopyBesideAnImport : public importer_test::OtherStationTest {
 protected:
  static constexpr int kCallers = 300;
  // The pipe holds the import's whole output, so that it never waits for
  // the test to read it while a copy runs.
  static constexpr int kWholeEcho = 1 << 20;
  void Prepare() override { ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), kCallers)); }

  // The exit code of a copy into a new folder `n`, after the check of
  // what it left there.
  int CopyOnce(int n) {
    const std::string folder = dir / ("bk" + std::to_string(n));
    fs::create_directory(folder);
    halbtest::RunResult run = RunIsamtool(dir.Path(), {"copy", "USRSFIL", folder}, kStationOne);
    if (run.exitCode == 2) {
      // The final rebuild moves the data file aside while it runs.
      EXPECT_TRUE(run.err.find("the fileblock is busy") != std::string::npos ||
                  run.err.find("USRSFIL.SAV is there: a rebuild is running") != std::string::npos)
          << run.err;
      EXPECT_EQ(halbtest::FolderEntries(folder), std::vector<std::string>{});
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      EXPECT_NE(run.out.find(folder + "/USRSFIL: sound, 300 live records of callers, 6 keys\n"),
                std::string::npos)
          << run.out;
    }
    return run.exitCode;
  }
};

TEST_F(CopyBesideAnImport, EveryCopyIsSoundAndWholeOrRefusedAsBusy) {
  halbtest::RunResult list = RunIsamtool(dir.Path(), {"export", "callers", "-o", "CALLERS.LST"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  halbtest::ProgramChild import({.program = HALB_BIN_ROSTLOAD,
                                 .folder = dir.Path(),
                                 .args = {"log"},
                                 .env = {"HALB_NETTYPE=2", "HALB_STATION=2"},
                                 .outputPipeSize = kWholeEcho});
  // The busy questions that a copy's read lock makes the import ask are
  // answered Y, as an operator would.
  import.Send(std::string(500, 'Y'));
  // Frozen in the middle of the list, the import holds the fileblock lock.
  ASSERT_TRUE(import.ReadUntil("BEGIN-CALLER-200"));
  import.Signal(SIGSTOP);
  ASSERT_EQ(import.Poll(100), halbtest::ProgramChild::State::kStopped);
  EXPECT_EQ(CopyOnce(0), 2);
  import.Signal(SIGCONT);
  int copies = 1, made = 0;
  while (import.Poll(0) != halbtest::ProgramChild::State::kEnded && copies < 200)
    made += CopyOnce(copies++) == 0 ? 1 : 0;
  EXPECT_EQ(import.Wait(), 0) << import.Output().substr(import.Output().size() - 300);
  ASSERT_EQ(CopyOnce(copies), 0);
  const std::string last = dir / ("bk" + std::to_string(copies));
  EXPECT_EQ(RunIsamtool(last, {"export", "callers"}).out,
            RunIsamtool(dir.Path(), {"export", "callers"}).out);
  RecordProperty("copies_made_during_the_import", made);
}

}  // namespace
}  // namespace isamtool_test
