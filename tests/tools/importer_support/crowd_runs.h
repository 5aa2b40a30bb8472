// Runs of an importer beside each other on one database, single stations
// (no network type) and stations of network type 2 mixed, played in a fixed
// order: a station is frozen right after it took a lock (a stop plan of the
// fault seam), others run beside it, then it goes on. After the last run
// one clean run with an empty list must leave every block that a run
// stored exactly once.
#pragma once

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/importer_support/importer.h"

namespace importer_test {

// Where a station freezes: right after it took ...
enum class StopAt {
  kNowhere,
  kOpenMark,       // the mark of its open on the data file
  kOpenByte,       // the DIA file's open byte at its open (network only)
  kFileblockLock,  // the fileblock lock: it has just opened its list
  kStoring,        // its second commit of the data file, in the middle of its list
  kRebuildMark,    // the data file's mark, exclusive, for its final rebuild
  kRebuildMoved,   // the saved file, which its final rebuild has just made
  kDataFileMade,   // the data file, which the create of a first run has just made
};

struct CrowdStation {
  bool networked;
  StopAt stop;
  // Stores nothing: started while another station held the database.
  bool refused;
};

// What the test does to station `station` (from 0).
enum class CrowdMove {
  kRun,     // starts it; waits until it is frozen or has ended
  kBehind,  // starts it; waits until it has the data file open, is frozen or has ended
  kGoOn,    // lets it go on; waits until it has ended or is frozen again
  kWait,    // waits until it is frozen or has ended
  // The host on another station (played by the test, `station` unused)
  // shows itself in the DIA file, made idle when absent: it holds its slot
  // of the station table, or the open byte, until it lets go.
  kHostSlot,
  kHostOpenByte,
  kHostLetsGo,
};
struct CrowdStep {
  CrowdMove move;
  int station;
};

struct CrowdScenario {
  std::string name;
  bool fromNothing;  // no database before the first run; else one of blocks (0)
  std::vector<CrowdStation> stations;
  std::vector<CrowdStep> steps;
};
void PrintTo(const CrowdScenario& scenario, std::ostream* os);

// The table both importers run.
std::vector<CrowdScenario> CrowdScenarios();
// `rounds` rows drawn from `seed`, named Random0, Random1, ...
std::vector<CrowdScenario> RandomCrowdScenarios(uint32_t seed, int rounds);

// What the crowd needs to know of one importer.
struct CrowdProgram {
  Importer importer;
  const char* echoTag;             // the tag whose echoed value names a block
  int blocksEach;                  // in every list
  std::string (*list)(int owner);  // the list of station `owner` - 1 (0: the stored one)
  std::multiset<std::string> (*stored)(const std::string& folder);  // named like the echo
  std::string (*verify)(const std::string& folder);                 // "" when sound
};

// Plays `scenario` in `folder` and checks it: every station ends by itself
// within 20 s of each move with exit code 0 or 1; the first one started is
// frozen where its row says; a station refused stores nothing; exit code 0 means the whole
// list stored or the busy question answered N; after the clean run (exit
// code 0) every stored block and every block that a run echoed without
// reporting it not stored is there exactly once, nothing else is, and the
// database is sound for the engine and isamtool. Empty when all holds;
// else what failed, with what each station showed.
std::string PlayCrowd(const CrowdProgram& program, const CrowdScenario& scenario,
                      const std::string& folder);

}  // namespace importer_test
