// The crowd's table: which stations run, where each is frozen, and in which
// order the test starts them and lets them go on.
#include <algorithm>
#include <random>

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

// A single station owns the fileblock alone: while it has it open nobody
// else gets in, and it gets in only where no other station has it open.
// Stations of the network share the fileblock but not its locks.
std::vector<CrowdScenario> BesideRows() {
  using enum StopAt;
  return {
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
      Beside("SingleCreateThenSingle", kSingle, kDataFileMade, kSingle, kStores, true),
      Beside("SingleCreateThenNetwork", kSingle, kDataFileMade, kNetwork, kStores, true),
      Beside("NetworkCreateThenSingle", kNetwork, kDataFileMade, kSingle, kStores, true),
      Beside("NetworkCreateThenNetwork", kNetwork, kDataFileMade, kNetwork, kStores, true),
  };
}

std::vector<CrowdScenario> MoreStationRows() {
  using enum StopAt;
  return {
      // The rebuild's mark let go while a station waits for the mark of
      // its open: that station gets in only after the rebuild has ended,
      // and is frozen right after it took the mark.
      {"NetworkRebuildEndsWhileSingleWaits",
       false,
       {{kNetwork, kRebuildMark, kStores}, {kSingle, kOpenMark, kStores}},
       {Run(0), Behind(1), GoOn(0), Wait(1), GoOn(1)}},
      {"NetworkRebuildEndsWhileNetworkWaits",
       false,
       {{kNetwork, kRebuildMark, kStores}, {kNetwork, kOpenMark, kStores}},
       {Run(0), Behind(1), GoOn(0), Wait(1), GoOn(1)}},
      // The host on another station holds its slot, or the open byte, while
      // a run starts: a single station stays out, a station of the network
      // finds the fileblock busy.
      {"HostSlotThenSingle",
       false,
       {{kSingle, kNowhere, kRefused}},
       {{CrowdMove::kHostSlot, 0}, Run(0), {CrowdMove::kHostLetsGo, 0}}},
      {"HostOpenByteThenSingle",
       false,
       {{kSingle, kNowhere, kRefused}},
       {{CrowdMove::kHostOpenByte, 0}, Run(0), {CrowdMove::kHostLetsGo, 0}}},
      {"HostSlotThenNetwork",
       false,
       {{kNetwork, kNowhere, kRefused}},
       {{CrowdMove::kHostSlot, 0}, Run(0), {CrowdMove::kHostLetsGo, 0}}},
      // Three at once: a station frozen in its store, one frozen at its
      // open beside it, a third run to its end, then each goes on (the one
      // frozen before the mark of its open may get in once the first has
      // ended).
      {"NetworkStoringSingleOpenNetworkRuns",
       false,
       {{kNetwork, kStoring, kStores},
        {kSingle, kOpenMark, kRefused},
        {kNetwork, kNowhere, kStores}},
       {Run(0), Run(1), Run(2), GoOn(1), GoOn(0)}},
      {"SingleStoringNetworkOpenByteSingleRuns",
       false,
       {{kSingle, kStoring, kStores},
        {kNetwork, kOpenByte, kStores},
        {kSingle, kNowhere, kRefused}},
       {Run(0), Run(1), Run(2), GoOn(0), GoOn(1)}},
  };
}

// A station of a random kind frozen at a random lock that it takes in a
// run over a stored database.
CrowdStation RandomStation(std::mt19937& random) {
  using enum StopAt;
  static const StopAt kSingleStops[] = {kNowhere,       kOpenMark,    kStoring,
                                        kFileblockLock, kRebuildMark, kRebuildMoved};
  std::uniform_int_distribution<int> coin(0, 1), pick(0, 5);
  const bool networked = coin(random) == 1;
  StopAt stop = kSingleStops[pick(random)];
  if (networked && stop == kNowhere) stop = kOpenByte;  // the one lock a single station lacks
  return {networked, stop, kStores};
}

}  // namespace

std::vector<CrowdScenario> CrowdScenarios() {
  std::vector<CrowdScenario> table = BesideRows();
  for (CrowdScenario& row : MoreStationRows()) table.push_back(row);
  return table;
}

// Four stations started one after the other, each run until it is frozen
// or has ended, then let go on in a random order. The first one always
// freezes: it runs alone.
std::vector<CrowdScenario> RandomCrowdScenarios(uint32_t seed, int rounds) {
  std::mt19937 random(seed);
  std::vector<CrowdScenario> table;
  constexpr int kStations = 4;
  for (int round = 0; round < rounds; ++round) {
    CrowdScenario row{"Random" + std::to_string(round), false, {}, {}};
    for (int s = 0; s < kStations; ++s) {
      row.stations.push_back(RandomStation(random));
      row.steps.push_back(Run(s));
    }
    if (row.stations[0].stop == StopAt::kNowhere) row.stations[0].stop = StopAt::kStoring;
    std::vector<int> order = {0, 1, 2, 3};
    std::shuffle(order.begin(), order.end(), random);
    for (int s : order) row.steps.push_back(GoOn(s));
    table.push_back(row);
  }
  return table;
}

}  // namespace importer_test
