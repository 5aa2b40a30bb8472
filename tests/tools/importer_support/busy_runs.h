// An importer's busy question, with its database shared between stations
// (network type 2). Another station in the middle of a reading operation
// holds its own slot of the DIA file's station table, which lies inside
// the fileblock lock: the importer opens the fileblock but cannot lock it
// until that station lets go.
#pragma once

#include <string>

#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/importer.h"

namespace importer_test {

struct BusyLoad {
  Importer importer;
  std::string storedList;  // loaded before the busy run
  std::string nextList;    // the list of the busy run
  // Whether the block of each list is in the database of `folder`.
  bool (*storedFound)(const std::string& folder);
  bool (*nextFound)(const std::string& folder);
};

// "The Caller file is temporarily busy. Try again? "
std::string BusyQuestion(const Importer& importer);

// Loads the stored list in `dir`, has the other station open the database
// (which sets up its station table) and writes the next list.
void LoadForTheBusyRun(const BusyLoad& load, const halbtest::ScratchFolder& dir);

// The question follows an empty line; the answer N ends the run as asked.
void ExpectAnswerNEndsTheRun(const BusyLoad& load, const halbtest::ScratchFolder& dir);

// The answer Y asks again while the slot is held, and loads the list once
// it is free.
void ExpectAnswerYTriesAgain(const BusyLoad& load, const halbtest::ScratchFolder& dir);

}  // namespace importer_test
