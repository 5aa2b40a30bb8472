// An importer's run over an existing database with the power cut at its
// N-th change or commit, for N over the whole run; after each cut the
// next run with an empty list and then the run with the same list must
// leave a database that isamtool check finds sound and the program's own
// check accepts.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/importer_support/importer.h"

namespace importer_test {

struct PowerCutImport {
  Importer importer;
  std::string list;              // its blocks: added ones and replacements
  int blocks;                    // in `list`
  std::vector<std::string> env;  // besides HALB_FAULT
  std::string echoMarker;        // starts the echo of each block
  // Empty when the database of `folder` is sound and holds every block
  // before block `returned` + 1 with its contents from the list (every
  // block when `returned` is `blocks`), every other block either as it
  // was or as the list has it, and every stored record not in the list
  // as it was; else what is wrong.
  std::string (*check)(const std::string& folder, int returned);
};

struct PowerCutFigures {
  int points = 0;  // runs cut
  int lastPoint = 0;
};

// Runs the program in a copy of `stored` (the database before the list)
// for N = 1, 1 + stride, ... until a run needs fewer than N changes and
// commits, with the power cut by `action` ("cut" or "torn"). Failures are
// reported through the test framework.
PowerCutFigures CutEveryPoint(const PowerCutImport& import, const std::string& stored,
                              const std::string& action, int stride);

// One run of the power-cut table: a list of added blocks or of
// replacements of stored ones, alone or as station 1 of a network, its
// power cut plain or tearing the write it cuts.
struct PowerCutVariant {
  const char* name;
  bool replaced;
  std::vector<std::string> env;
  const char* action;  // "cut" or "torn"
};
void PrintTo(const PowerCutVariant& variant, std::ostream* os);

// Added, AddedTorn, AddedOnANetwork, Replaced, ReplacedOnANetwork.
std::vector<PowerCutVariant> PowerCutVariants();

// Loads `storedList` into a fresh database and checks it, then cuts every
// point of the run of the list over it (stride 1): a run has more points
// than four a block. `label` heads the figure printed.
void ExpectEveryCutRecovered(const PowerCutImport& import, const std::string& storedList,
                             const std::string& action, const std::string& label);

// The first run, which creates the database: the folder holds only the
// list, and every point of the run is cut (stride 1), its create included;
// after each cut the runs of ExpectRecovered must end with exit code 0 and
// leave every block once, so that no cut leaves a database that later runs
// refuse run after run. `label` heads the figure printed.
void ExpectEveryFirstRunCutRecovered(const PowerCutImport& import, const std::string& action,
                                     const std::string& label);

}  // namespace importer_test
