// The crowd's table: which stations run, where each is frozen, and in which
// order the test starts them and lets them go on.
#include "tests/tools/importer_support/crowd_runs.h"

namespace importer_test {
namespace {

constexpr bool kSingle = false, kNetwork = true;
constexpr bool kStores = false, kRefused = true;

CrowdStep Run(int s) {
  return {CrowdMove::kRun, s};
}
CrowdStep Behind(int s) {
  return {CrowdMove::kBehind, s};
}
CrowdStep GoOn(int s) {
  return {CrowdMove::kGoOn, s};
}
CrowdStep Wait(int s) {
  return {CrowdMove::kWait, s};
}

// Station 0 frozen at `stop`, station 1 run to its end beside it, then
// station 0 goes on.
CrowdScenario Beside(const char* name, bool firstNetworked, StopAt stop, bool secondNetworked,
                     bool secondRefused, bool fromNothing = false) {
  return {name,
          fromNothing,
          {{firstNetworked, stop, kStores}, {secondNetworked, StopAt::kNowhere, secondRefused}},
          {Run(0), Run(1), GoOn(0)}};
}

}  // namespace

// A single station owns the fileblock alone: while it has it open nobody
// else gets in, and it gets in only where no other station has it open.
// Stations of the network share the fileblock but not its locks.
std::vector<CrowdScenario> CrowdScenarios() {
  using enum StopAt;
  std::vector<CrowdScenario> table = {
      // Two runs loading their lists at once.
      Beside("SingleStoringThenSingle", kSingle, kStoring, kSingle, kRefused),
      Beside("SingleStoringThenNetwork", kSingle, kStoring, kNetwork, kRefused),
      Beside("NetworkStoringThenSingle", kNetwork, kStoring, kSingle, kRefused),
      Beside("NetworkStoringThenNetwork", kNetwork, kStoring, kNetwork, kStores),
      // Frozen right after each lock of an open.
      Beside("SingleOpenMarkThenSingle", kSingle, kOpenMark, kSingle, kRefused),
      Beside("SingleOpenMarkThenNetwork", kSingle, kOpenMark, kNetwork, kRefused),
      Beside("NetworkOpenMarkThenSingle", kNetwork, kOpenMark, kSingle, kRefused),
      Beside("NetworkOpenMarkThenNetwork", kNetwork, kOpenMark, kNetwork, kStores),
      Beside("NetworkOpenByteThenSingle", kNetwork, kOpenByte, kSingle, kRefused),
      Beside("NetworkOpenByteThenNetwork", kNetwork, kOpenByte, kNetwork, kStores),
      Beside("SingleListOpenThenNetwork", kSingle, kFileblockLock, kNetwork, kRefused),
      Beside("NetworkFileblockLockThenSingle", kNetwork, kFileblockLock, kSingle, kRefused),
      Beside("NetworkFileblockLockThenNetwork", kNetwork, kFileblockLock, kNetwork, kStores),
      // Frozen in the final rebuild, before and after it moved the data file.
      Beside("SingleRebuildMarkThenSingle", kSingle, kRebuildMark, kSingle, kRefused),
      Beside("NetworkRebuildMarkThenSingle", kNetwork, kRebuildMark, kSingle, kRefused),
      Beside("NetworkRebuildMarkThenNetwork", kNetwork, kRebuildMark, kNetwork, kStores),
      Beside("SingleRebuildMovedThenSingle", kSingle, kRebuildMoved, kSingle, kRefused),
      Beside("NetworkRebuildMovedThenSingle", kNetwork, kRebuildMoved, kSingle, kRefused),
      Beside("NetworkRebuildMovedThenNetwork", kNetwork, kRebuildMoved, kNetwork, kStores),
      // The first run, frozen in its create.
      Beside("SingleCreateThenSingle", kSingle, kDataFileMade, kSingle, kRefused, true),
      Beside("SingleCreateThenNetwork", kSingle, kDataFileMade, kNetwork, kRefused, true),
      Beside("NetworkCreateThenSingle", kNetwork, kDataFileMade, kSingle, kRefused, true),
      Beside("NetworkCreateThenNetwork", kNetwork, kDataFileMade, kNetwork, kStores, true),
  };
  // The rebuild's mark let go while a station waits for the mark of its
  // open: that station gets in only after the rebuild has ended, and is
  // frozen right after it took the mark.
  for (bool waiting : {kSingle, kNetwork})
    table.push_back(
        {waiting ? "NetworkRebuildEndsWhileNetworkWaits" : "NetworkRebuildEndsWhileSingleWaits",
         false,
         {{kNetwork, kRebuildMark, kStores}, {waiting, kOpenMark, kStores}},
         {Run(0), Behind(1), GoOn(0), Wait(1), GoOn(1)}});
  // Three at once: a station frozen in its store, one frozen at its open
  // beside it, a third run to its end, then each goes on (the one frozen
  // before the mark of its open may get in once the first has ended).
  table.push_back({"NetworkStoringSingleOpenNetworkRuns",
                   false,
                   {{kNetwork, kStoring, kStores},
                    {kSingle, kOpenMark, kRefused},
                    {kNetwork, kNowhere, kStores}},
                   {Run(0), Run(1), Run(2), GoOn(1), GoOn(0)}});
  table.push_back({"SingleStoringNetworkOpenByteSingleRuns",
                   false,
                   {{kSingle, kStoring, kStores},
                    {kNetwork, kOpenByte, kStores},
                    {kSingle, kNowhere, kRefused}},
                   {Run(0), Run(1), Run(2), GoOn(0), GoOn(1)}});
  return table;
}

}  // namespace importer_test
