// A rebuild that is cut off at any point and then run again ends with a
// fileblock holding every live record of the original exactly once, in
// its old order, with every index complete.
#include <chrono>

#include "tests/isam/rebuild/child_process.h"
#include "tests/isam/rebuild/rebuild_fixture.h"

namespace {

constexpr int kCutOff = 7;  // exit code of a child ended at a progress call

struct Original {
  Bytes file;
  std::vector<Bytes> live;
  size_t progressCalls;  // of an uninterrupted rebuild
};

// Every eighth block is erased; key 3 repeats, so it allows duplicates.
Original MakeOriginal(int blocks) {
  Original o;
  std::vector<Bytes> all;
  for (int i = 1; i <= blocks; ++i) {
    std::string n = std::to_string(100000 + i).substr(1);
    bool erased = i % 8 == 3;
    Bytes record = MakeRecord(
        {"CALLER " + n, "K" + n, "G" + std::to_string(i % 5), "rec " + n, erased ? i - 1 : 0});
    all.push_back(record);
    if (!erased) o.live.push_back(record);
  }
  o.file = OldDataFile(all);
  o.progressCalls = all.size() + 3 * o.live.size();
  return o;
}

size_t exitAtCall = 0;
size_t callsSoFar = 0;
void ExitAtCall(int16_t, int32_t, int32_t, const void*, uint16_t) {
  if (++callsSoFar == exitAtCall) EndChildNow(kCutOff);
}

void Rebuild() {
  BTRegenerateDefault("MAIN", kRecLen, 3, TestKeyDefs(), TestKeyBuilder);
}

class RebuildInterruptTest : public RebuildTest {
 protected:
  void Start(const Original& o) {
    for (const char* name : {"MAIN.DAT", "MAIN.IX", "MAIN.SAV", "MAIN.MSG", "MAIN.DIA"})
      std::filesystem::remove(name);
    WriteFile("MAIN.DAT", o.file);
  }
  // A child rebuild that ends itself at its `call`-th progress call.
  ChildEnd CutOffAt(size_t call) {
    return RunInChild([call] {
      exitAtCall = call;
      callsSoFar = 0;
      IsamProgressProc = ExitAtCall;
      Rebuild();
    });
  }
  ::testing::AssertionResult FinishesComplete(const Original& o) {
    IsamProgressProc = nullptr;
    Rebuild();
    if (!IsamSucceeded)
      return ::testing::AssertionFailure() << "rebuild failed with " << IsamErrorNum;
    if (ReadFile("MAIN.DAT") != NewDataFile(o.live))
      return ::testing::AssertionFailure() << "data file is not the live records once each";
    if (Exists("MAIN.SAV") || Exists("MAIN.MSG"))
      return ::testing::AssertionFailure() << "saved file or report left";
    return IndexesMatch("MAIN.IX", o.live);
  }
};

// Every progress call: between any two record writes of the copy phase and
// any two key insertions of the key phase.
TEST_F(RebuildInterruptTest, CutOffAtEveryProgressCallThenRunAgain) {
  Original o = MakeOriginal(80);
  for (size_t call = 1; call <= o.progressCalls + 1; ++call) {
    SCOPED_TRACE("cut off at progress call " + std::to_string(call));
    Start(o);
    ChildEnd end = CutOffAt(call);
    ASSERT_TRUE(end.exited);
    ASSERT_EQ(end.code, call <= o.progressCalls ? kCutOff : 0);
    ASSERT_TRUE(FinishesComplete(o));
  }
}

// The second attempt is cut off too, and works from what the first left.
TEST_F(RebuildInterruptTest, CutOffTwiceThenRunAgain) {
  Original o = MakeOriginal(80);
  for (size_t first = 1; first <= o.progressCalls; first += 9) {
    for (size_t second : {size_t{1}, first, o.progressCalls - 1}) {
      SCOPED_TRACE("cut off at calls " + std::to_string(first) + " and " + std::to_string(second));
      Start(o);
      ASSERT_EQ(CutOffAt(first).code, kCutOff);
      ChildEnd end = CutOffAt(second);
      ASSERT_TRUE(end.exited);
      ASSERT_TRUE(FinishesComplete(o));
    }
  }
}

// Kills that land anywhere, between progress calls as well: the child is
// killed at delays spread over the time a whole rebuild takes.
TEST_F(RebuildInterruptTest, KilledAtSpreadDelaysThenRunAgain) {
  Original o = MakeOriginal(3000);
  Start(o);
  auto begin = std::chrono::steady_clock::now();
  Rebuild();
  auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - begin);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;

  constexpr int kSteps = 40;
  int killed = 0;
  for (int step = 0; step <= kSteps; ++step) {
    auto delay = whole * step / kSteps;
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us");
    Start(o);
    ChildEnd end = RunInChild(Rebuild, delay);
    killed += end.killed ? 1 : 0;
    ASSERT_TRUE(FinishesComplete(o));
  }
  EXPECT_GT(killed, 0);
}

}  // namespace
