// Runs of an importer over databases damaged by plausible near misses: a
// data header that counts a few records too few, a DIA file holding the
// journal of another state of the files (a backup put back beside an old
// DIA file), and a journal with one damaged value.
#pragma once

#include <functional>
#include <string>

#include "tests/tools/importer_support/importer.h"

namespace importer_test {

// A list of the importer's records `from` to `to`, each with keys of its own.
using ListOf = std::function<std::string(int from, int to)>;

// Twelve records whose data header counts 1, 3 or 10 too few: the run
// rebuilds first and every record is kept beside the two of its list.
void ExpectCountTooLowRebuiltFirst(const Importer& importer, const ListOf& list);

// The journal of an insert into the database of two records beside the
// database of four, and the other way round: the run ends with 10180 and
// names the journal, exit code 1, and changes no file.
void ExpectJournalOfAnotherStateRefused(const Importer& importer, const ListOf& list);

// The journal of an insert that took an erased record, its image's first
// free made to name a live record: refused as above.
void ExpectDamagedJournalRefused(const Importer& importer, const ListOf& list);

}  // namespace importer_test
