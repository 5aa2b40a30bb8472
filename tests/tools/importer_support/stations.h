// Several stations of one database shared with network type 2, each a run
// of an importer in the same folder: the frozen-station sequence and a
// crowd of stations with random kills among them.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/importer_support/importer.h"

namespace importer_test {

// What the station runs need to know of one importer.
struct StationProgram {
  Importer importer;
  const char* echoTag;  // the tag whose echoed value tells the blocks apart
};

// The environment of a run as station `station` of network type 2.
std::vector<std::string> StationEnv(int station);

// The values of `tag` that `output` echoes, in order.
std::vector<std::string> EchoedValues(const std::string& output, const char* tag);

// Station 1 loads `first` and is frozen (SIGSTOP) at the first progress line
// of its final rebuild's copy, its saved file on disk (-1 for every run when
// that cannot be reached); station 2 loads `second` and runs to its end
// (a busy question is answered N); station 1 goes on (SIGCONT) to its end;
// then station 2 loads `second` again. The exit codes of the three runs.
// Station 2 runs in `secondFolder` when given: the same folder seen through
// another mount.
struct FrozenStations {
  int secondWhileFrozen = -1, first = -1, secondAgain = -1;
  std::string secondOutput;  // of the run while station 1 was frozen
};
FrozenStations RunFrozenStations(const StationProgram& p, const std::string& folder,
                                 const std::string& first, const std::string& second,
                                 const std::string& secondFolder = "");

// `lists.size()` stations started at once, each answering Y to the first
// busy questions; `kills` of them are killed at random moments. The list is
// a FIFO that hands each station that opens it the next list of `lists`
// (and an empty one after the last). Then one clean run with an empty list.
struct Crowd {
  std::multiset<std::string> stored;  // echoed and followed by the next step
  std::set<std::string> maybe;        // the last echo of a killed station
  int cleanExit = -1;
  std::string log;  // what each station showed, for a failure message
};
Crowd RunCrowd(const StationProgram& p, const std::string& folder,
               const std::vector<std::string>& lists, int kills, uint32_t seed);
// As above with station s (from 0) in `folders[s % folders.size()]`, one
// folder seen through several mounts; the clean run is in the last.
Crowd RunCrowd(const StationProgram& p, const std::vector<std::string>& folders,
               const std::vector<std::string>& lists, int kills, uint32_t seed);

}  // namespace importer_test
