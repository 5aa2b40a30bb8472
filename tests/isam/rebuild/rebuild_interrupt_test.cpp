// A rebuild that is cut off at any point and then run again ends with a
// fileblock holding every live record of the original exactly once, in
// its old order, with every index complete.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "isam/rebuild/rebuild.h"
#include "platform/dos_file.h"
#include "platform/fault_injection.h"
#include "tests/isam/rebuild/child_process.h"
#include "tests/isam/rebuild/rebuild_fixture.h"
#include "tests/support/program_run.h"

namespace {

using Microseconds = std::chrono::microseconds;
constexpr int kCutOff = 7;  // exit code of a child ended at a progress call
constexpr const char* kReturned = "RETURNED";

struct Original {
  int32_t recLen;
  Bytes file;
  std::vector<Bytes> live;
  size_t progressCalls;  // of an uninterrupted rebuild
};

// Every eighth block is erased; key 3 repeats, so it allows duplicates.
Original MakeOriginal(int blocks, int32_t recLen = kRecLen) {
  Original o{recLen, {}, {}, 0};
  std::vector<Bytes> all;
  for (int i = 1; i <= blocks; ++i) {
    std::string n = std::to_string(100000 + i).substr(1);
    bool erased = i % 8 == 3;
    all.push_back(MakeRecord(
        {"CALLER " + n, "K" + n, "G" + std::to_string(i % 5), "rec " + n, erased ? i - 1 : 0},
        recLen));
    if (!erased) o.live.push_back(all.back());
  }
  o.file = OldDataFile(all, recLen);
  o.progressCalls = all.size() + 3 * o.live.size();
  return o;
}

size_t exitAtCall = 0;
size_t callsSoFar = 0;
void ExitAtCall(int16_t, int32_t, int32_t, const void*, uint16_t) {
  if (++callsSoFar == exitAtCall) EndChildNow(kCutOff);
}

// Where the progress procedure is first called: the copy of the data file
// to a save file elsewhere is over by then.
Microseconds firstCallAfter{0};
std::chrono::steady_clock::time_point rebuildStart;
void NoteFirstCall(int16_t, int32_t readOrRecord, int32_t, const void*, uint16_t) {
  if (readOrRecord == 1 && firstCallAfter.count() == 0)
    firstCallAfter =
        std::chrono::duration_cast<Microseconds>(std::chrono::steady_clock::now() - rebuildStart);
}

// What follows a cut-off rebuild: the rebuild run again at once, or first
// an importer's open, which must refuse (10010, the fileblock must be
// rebuilt) unless the fileblock is complete.
enum class After { kRunAgain, kOpenFirst };

// One fileblock and the names of its files, in the scratch folder.
struct Target {
  std::string name = "MAIN";
  std::string index = "MAIN.IX";
  std::string saved = "MAIN.SAV";
  std::string fileblock = "MAIN";  // the name an importer opens

  void Start(const Original& o) const {
    for (const std::string& file : {std::string("MAIN.DAT"), index, saved, std::string("MAIN.MSG")})
      std::filesystem::remove(file);
    WriteFile("MAIN.DAT", o.file);
  }
  void Rebuild(const Original& o) const {
    BTRegenerateDefault(name, o.recLen, 3, TestKeyDefs(), TestKeyBuilder);
  }
  // A child rebuild that ends itself at its `call`-th progress call.
  ChildEnd CutOffAt(const Original& o, size_t call) const {
    return RunInChild([&] {
      exitAtCall = call;
      callsSoFar = 0;
      IsamProgressProc = ExitAtCall;
      Rebuild(o);
    });
  }
  // A child rebuild with the fault seam armed with `plan`. A rebuild that
  // returns leaves the file RETURNED and makes one more change, so that
  // the plan can end the child after the return as well.
  ChildEnd RunArmed(const Original& o, const std::string& plan) const {
    std::filesystem::remove(kReturned);
    return RunInChild([&] {
      platform::ArmFault(plan);
      Rebuild(o);
      if (IsamSucceeded) WriteFile(kReturned, {});
      platform::DosHandle after = platform::kNoHandle;
      platform::DosCreate("AFTER", after);
    });
  }
  // Ends a child rebuild at its N-th file operation (of the kind that the
  // letter `counted` of the plan names) for every N until the rebuild needs
  // fewer, the way `action` says; each time the rebuild run again must
  // finish complete. Returns the points tried.
  int EndAtEveryFileOperation(const Original& o, After after = After::kRunAgain,
                              const std::string& counted = "",
                              const std::string& action = "exit") const {
    for (uint64_t n = 1;; ++n) {
      SCOPED_TRACE("ended at file operation " + std::to_string(n) + " by " + action);
      Start(o);
      ChildEnd end = RunArmed(o, counted + std::to_string(n) + ":" + action);
      EXPECT_TRUE(end.exited);
      if (!end.exited) return -1;
      if (Exists(kReturned)) {
        EXPECT_TRUE(OpensComplete(o)) << "after the rebuild returned";
      }
      if (after == After::kOpenFirst) {
        EXPECT_TRUE(OpensOnlyWhenComplete(o));
      }
      EXPECT_TRUE(FinishesComplete(o));
      if (action != "exit") {
        EXPECT_TRUE(IsamtoolFindsSound());
      }
      if (end.code == 0) return static_cast<int>(n) - 1;  // the rebuild needed fewer
      EXPECT_EQ(end.code, platform::kFaultExitCode);
      if (::testing::Test::HasFailure() || n >= 100000u) return -1;
    }
  }
  // isamtool check, where the index has the data file's name.
  ::testing::AssertionResult IsamtoolFindsSound() const {
    if (index != name + ".IX") return ::testing::AssertionSuccess();
    const halbtest::RunResult check =
        halbtest::RunProgram({.program = HALB_BIN_ISAMTOOL, .args = {"check", name}});
    if (check.exitCode == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "isamtool check fails: " << check.exitCode;
  }
  // A rebuild that returned left a fileblock that opens, whole.
  ::testing::AssertionResult OpensComplete(const Original& o) const {
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, fileblock, false, false, false, false);
    if (!IsamSucceeded) return ::testing::AssertionFailure() << "open fails with " << IsamErrorNum;
    BTCloseFileBlock(fb);
    if (Exists(saved)) return ::testing::AssertionFailure() << "saved file left";
    if (ReadFile("MAIN.DAT") != NewDataFile(o.live, o.recLen))
      return ::testing::AssertionFailure() << "data file is not the live records once each";
    return IndexesMatch(index, o.live);
  }
  ::testing::AssertionResult OpensOnlyWhenComplete(const Original& o) const {
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, fileblock, false, false, false, false);
    if (!IsamSucceeded) return ::testing::AssertionSuccess();
    int32_t live = BTLiveRecordCount(fb);
    BTCloseFileBlock(fb);
    // In the few steps around the new fileblock's creation and the sync the
    // saved file lies beside a fileblock that opens; the saved file is then
    // complete, and the importers finish the rebuild from it before they
    // open anything.
    if (Exists(saved)) {
      if (ReadFile(saved) == o.file) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure()
             << "opens with " << live << " records beside an incomplete saved file";
    }
    if (ReadFile("MAIN.DAT") != NewDataFile(o.live, o.recLen))
      return ::testing::AssertionFailure()
             << "opens with " << live << " records of " << o.live.size();
    ::testing::AssertionResult indexes = IndexesMatch(index, o.live);
    if (!indexes) return ::testing::AssertionFailure() << "opens with " << indexes.message();
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult FinishesComplete(const Original& o) const {
    IsamProgressProc = nullptr;
    Rebuild(o);
    if (!IsamSucceeded)
      return ::testing::AssertionFailure() << "rebuild failed with " << IsamErrorNum;
    if (ReadFile("MAIN.DAT") != NewDataFile(o.live, o.recLen))
      return ::testing::AssertionFailure() << "data file is not the live records once each";
    if (Exists(saved) || Exists("MAIN.MSG"))
      return ::testing::AssertionFailure() << "saved file or report left";
    return IndexesMatch(index, o.live);
  }
  // Kills a child rebuild at delays spread over [0, span]; the rebuild run
  // again afterwards must finish complete every time. Returns the kills.
  int KillAtSpreadDelays(const Original& o, Microseconds span, int steps,
                         After after = After::kRunAgain) const {
    int killed = 0;
    for (int step = 0; step <= steps; ++step) {
      Microseconds delay = span * step / steps;
      SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us");
      Start(o);
      ChildEnd end = RunInChild([&] { Rebuild(o); }, delay);
      killed += end.killed ? 1 : 0;
      if (after == After::kOpenFirst) {
        EXPECT_TRUE(OpensOnlyWhenComplete(o));
      }
      EXPECT_TRUE(FinishesComplete(o));
      if (::testing::Test::HasFailure()) break;
    }
    return killed;
  }
  // The time a whole rebuild takes, and when its first progress call comes.
  Microseconds TimeOneRebuild(const Original& o) const {
    Start(o);
    firstCallAfter = Microseconds{0};
    IsamProgressProc = NoteFirstCall;
    rebuildStart = std::chrono::steady_clock::now();
    Rebuild(o);
    IsamProgressProc = nullptr;
    EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
    return std::chrono::duration_cast<Microseconds>(std::chrono::steady_clock::now() -
                                                    rebuildStart);
  }
};

using RebuildInterruptTest = RebuildTest;

// Every progress call: between any two record writes of the copy phase and
// any two key insertions of the key phase.
TEST_F(RebuildInterruptTest, CutOffAtEveryProgressCallThenRunAgain) {
  Original o = MakeOriginal(80);
  Target t;
  for (size_t call = 1; call <= o.progressCalls + 1; ++call) {
    SCOPED_TRACE("cut off at progress call " + std::to_string(call));
    t.Start(o);
    ChildEnd end = t.CutOffAt(o, call);
    ASSERT_TRUE(end.exited);
    ASSERT_EQ(end.code, call <= o.progressCalls ? kCutOff : 0);
    ASSERT_TRUE(t.FinishesComplete(o));
  }
}

// The second attempt is cut off too, and works from what the first left.
TEST_F(RebuildInterruptTest, CutOffTwiceThenRunAgain) {
  Original o = MakeOriginal(80);
  Target t;
  for (size_t first = 1; first <= o.progressCalls; first += 9) {
    for (size_t second : {size_t{1}, first, o.progressCalls - 1}) {
      SCOPED_TRACE("cut off at calls " + std::to_string(first) + " and " + std::to_string(second));
      t.Start(o);
      ASSERT_EQ(t.CutOffAt(o, first).code, kCutOff);
      ASSERT_TRUE(t.CutOffAt(o, second).exited);
      ASSERT_TRUE(t.FinishesComplete(o));
    }
  }
}

// Kills that land anywhere, between progress calls as well: the child is
// killed at delays spread over the time a whole rebuild takes.
TEST_F(RebuildInterruptTest, KilledAtSpreadDelaysThenRunAgain) {
  Original o = MakeOriginal(3000);
  Target t;
  Microseconds whole = t.TimeOneRebuild(o);
  EXPECT_GT(t.KillAtSpreadDelays(o, whole, 40), 0);
}

// The platform's fault seam ends the child at its N-th file operation
// (read, write, create, delete, rename, commit), for every N until the
// rebuild needs fewer.
TEST_F(RebuildInterruptTest, EndedAtEveryFileOperationThenRunAgain) {
  Target().EndAtEveryFileOperation(MakeOriginal(80));
}

// The N-th file operation fails instead: the rebuild either fails with an
// error or, where the step ignores that failure, succeeds complete; no
// file stays open, and the next rebuild finishes complete.
TEST_F(RebuildInterruptTest, FailedFileOperationAtEveryNThenRunAgain) {
  constexpr uint16_t kWriteFault = 29;
  Original o = MakeOriginal(80);
  Target t;
  size_t openBefore = OpenFileCount();
  for (uint64_t n = 1;; ++n) {
    SCOPED_TRACE("file operation " + std::to_string(n) + " fails");
    t.Start(o);
    ASSERT_TRUE(platform::ArmFault(std::to_string(n) + ":" + std::to_string(kWriteFault)));
    t.Rebuild(o);
    bool fired = platform::FaultCount() >= n;
    bool succeeded = IsamSucceeded;
    int16_t error = IsamErrorNum;
    platform::ArmFault("");
    ASSERT_EQ(OpenFileCount(), openBefore);
    if (!succeeded) {
      ASSERT_NE(error, 0);
    } else {
      ASSERT_EQ(ReadFile("MAIN.DAT"), NewDataFile(o.live)) << "success reported, data incomplete";
      ASSERT_TRUE(IndexesMatch(t.index, o.live)) << "success reported";
    }
    ASSERT_TRUE(t.FinishesComplete(o));
    if (!fired) break;
    ASSERT_LT(n, 100000u);
  }
}

// An importer opens the fileblock before it would rebuild it: a cut-off
// rebuild must leave a fileblock that either refuses to open or is whole.
// Otherwise the importer stores into a partial fileblock, and its next
// rebuild takes the saved file and drops what was stored.
TEST_F(RebuildInterruptTest, KilledAtSpreadDelaysOpensOnlyWhenComplete) {
  Original o = MakeOriginal(3000);
  Target t;
  Microseconds whole = t.TimeOneRebuild(o);
  EXPECT_GT(t.KillAtSpreadDelays(o, whole, 60, After::kOpenFirst), 0);
}

TEST_F(RebuildInterruptTest, EndedAtEveryFileOperationOpensOnlyWhenComplete) {
  Target().EndAtEveryFileOperation(MakeOriginal(80), After::kOpenFirst);
}

// The copy's blocks of `records` records while it lives.
class CopyBlocks {
 public:
  explicit CopyBlocks(int32_t records) { isam::IsamCopyBlockBytes = records * kRecLen; }
  ~CopyBlocks() { isam::IsamCopyBlockBytes = kDefault; }

 private:
  const int32_t kDefault = isam::IsamCopyBlockBytes;
};

// The power fails at each change and commit of the rebuild (every write
// not yet committed is lost, or the last one of each file torn), and also
// after it returned: the rebuild run again finds every record, and so does
// an importer's open before it. With one record a block of the copy every
// record's write is a point; with blocks of 7 records, a cut also falls
// between whole blocks and tears a block.
void PowerCutAtEveryPoint(After after, int32_t blockRecords, int floor) {
  CopyBlocks blocks(blockRecords);
  for (const char* action : {"cut", "torn"}) {
    int points = Target().EndAtEveryFileOperation(MakeOriginal(80), after, "p", action);
    EXPECT_GT(points, floor) << action;
    std::printf("rebuild, %d a block, %s: %d power cuts\n", blockRecords, action, points);
  }
}

TEST_F(RebuildInterruptTest, PowerCutAtEveryChangeThenRunAgain) {
  PowerCutAtEveryPoint(After::kRunAgain, 1, 100);
  PowerCutAtEveryPoint(After::kRunAgain, 7, 80 / 7);
}

TEST_F(RebuildInterruptTest, PowerCutAtEveryChangeOpensOnlyWhenComplete) {
  PowerCutAtEveryPoint(After::kOpenFirst, 1, 100);
  PowerCutAtEveryPoint(After::kOpenFirst, 7, 80 / 7);
}

// With the save file on another device the data file is copied; kills
// spread over the copy (up to the first progress call and a little
// beyond) must not lose records either.
using CopyInterruptTest = SaveElsewhereTest;

TEST_F(CopyInterruptTest, KilledDuringTheCopyThenRunAgain) {
  Original o = MakeOriginal(3000, 2000);
  Target t{name_, "KEYS.IX", saved_, "MAIN;KEYS"};
  t.TimeOneRebuild(o);
  EXPECT_GT(t.KillAtSpreadDelays(o, firstCallAfter * 3 / 2, 30), 0);
}

TEST_F(CopyInterruptTest, EndedAtEveryFileOperationThenRunAgain) {
  Target{name_, "KEYS.IX", saved_, "MAIN;KEYS"}.EndAtEveryFileOperation(MakeOriginal(80));
}

TEST_F(CopyInterruptTest, PowerCutAtEveryChangeThenRunAgain) {
  CopyBlocks blocks(1);
  for (const char* action : {"cut", "torn"}) {
    int points = Target{name_, "KEYS.IX", saved_, "MAIN;KEYS"}.EndAtEveryFileOperation(
        MakeOriginal(80), After::kRunAgain, "p", action);
    EXPECT_GT(points, 100) << action;
    std::printf("rebuild with a copy, %s: %d power cuts\n", action, points);
  }
}

}  // namespace
