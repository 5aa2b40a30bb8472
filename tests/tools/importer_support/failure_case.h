// Runs of an importer that cannot go on. One row of a table of them: what
// the test does to the folder before the run, the run's environment, what
// the run shows after its banner and the exit code it ends with.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/importer.h"
#include "tests/tools/importer_support/near_miss_runs.h"

namespace importer_test {

struct Failure {
  const char* name;
  std::function<void(const halbtest::ScratchFolder& dir)> setup;
  std::vector<std::string> env;
  std::string shown;  // after the banner
  int exitCode;
};

// The setup of a failure that the environment alone brings about.
inline void Nothing(const halbtest::ScratchFolder&) {}

// The starts that fail the same way for either importer: no engine (an
// unknown network type, no memory for the pool), a create or open that
// fails, and a rebuild that fails before the import.
std::vector<Failure> FailuresOfAStart(const Importer& importer);

// A run over `list` in a folder that `failure` has set up.
void ExpectFailure(const Importer& importer, const std::string& list, const Failure& failure);

// A leftover saved data file is never deleted, however often the rebuild
// that finds it fails: it may be the only copy of the records.
void ExpectFailedRebuildKeepsTheSavedFile(const Importer& importer, const std::string& list);

// A data file too short to hold its header area (what a create cut short
// by an older release left), with an index in any state and no saved file,
// holds no record: the run creates the database anew and loads `list`,
// which holds `blocks` blocks.
void ExpectTooShortDataFileMadeAnew(const Importer& importer, const std::string& list,
                                    int32_t blocks);

// A close that cannot write the data file fails the run and leaves the
// file as it was.
void ExpectFailedCloseKeepsTheDataFile(const Importer& importer, const std::string& list);

// The read of the list fails with DOS error 30, at each of the first file
// operations of a run in turn, over a database of `list`'s records 1 and 2
// and a list of 3 and 4: the run that meets it names the error and ends
// with exit code 1, and the two records stored stay, sound. Returns that
// run, for what each importer shows besides.
halbtest::RunResult ExpectListReadErrorReported(const Importer& importer, const ListOf& list);

// A data header that states `otherLength` as the record length, over a
// database of `list`'s records 1 and 2: the run refuses the fileblock at
// its open, names both lengths, ends with exit code 1 and changes neither
// file. Callers would otherwise be written over each other.
void ExpectOtherRecordLengthRefused(const Importer& importer, const ListOf& list,
                                    uint32_t otherLength);

}  // namespace importer_test
