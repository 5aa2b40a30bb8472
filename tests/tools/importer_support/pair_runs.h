// Two runs of an importer at once on one folder, each with a list of its
// own: single stations (no network type) and stations of network type 2
// in every combination, the second started while the first has the
// fileblock open, and a single station started while a networked
// station's final rebuild holds the database.
#pragma once

#include <set>
#include <string>

#include "tests/tools/importer_support/stations.h"

namespace importer_test {

enum class RunKind { kSingle, kNetworked };

// A station of `kind`: station number `station` on a network.
std::vector<std::string> KindEnv(RunKind kind, int station);

// The exit codes of the runs of a pair.
struct PairRun {
  int first = -1, secondWhileOpen = -1, secondAgain = 0;
  std::string secondOutput;  // of the run while the first had the fileblock open
};

// The first run (`first`, station 1) loads `firstList` and is frozen
// (SIGSTOP) at the echo of its first block, the fileblock open and on a
// network locked; the second (`second`, station 2) loads `secondList`,
// put in place under the list's name meanwhile, and runs to its end (a
// busy question is answered N); the first goes on (SIGCONT) to its end;
// then, when the second stored nothing, it loads its list again (0
// otherwise). -1 for every run when the first block's echo is not reached.
PairRun RunPair(const StationProgram& p, const std::string& folder, RunKind first, RunKind second,
                const std::string& firstList, const std::string& secondList);

// Station 1 of network type 2 loads `networkedList` and is frozen at the
// first progress line of its final rebuild, which holds the database; a
// single station starts with `singleList`, and a moment later station 1
// goes on. The single station either waited and loaded its list or was
// refused, and then loads it once the database is free.
struct RebuildMarkRun {
  int networked = -1, single = -1, singleAgain = 0;
  std::string singleOutput;
};
RebuildMarkRun RunSingleBesideARebuild(const StationProgram& p, const std::string& folder,
                                       const std::string& networkedList,
                                       const std::string& singleList);

// What the checks of the runs need of one program: a list of the blocks
// `first` to `first + count - 1`, the name by which block n is told apart
// (its echoed tag), and the names of the live records stored in `folder`.
struct PairProgram {
  StationProgram station;
  std::string (*list)(int first, int count);
  std::string (*name)(int n);
  std::multiset<std::string> (*stored)(const std::string& folder);
};

// Over a stored database, the pair of `first` and `second`: the second is
// refused while the first has the fileblock (a single station at once with
// exit code 1, a networked one after the busy question with 0), and in the
// end every block of the three lists is stored exactly once.
void ExpectPairLosesNothing(const PairProgram& p, RunKind first, RunKind second);

// The single station beside the networked station's rebuild: every block
// stored exactly once.
void ExpectSingleBesideARebuildLosesNothing(const PairProgram& p);

}  // namespace importer_test
