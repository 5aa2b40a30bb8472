// What the end-to-end tests that the two importers share need to know of
// one of them, and a whole run of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace importer_test {

struct Importer {
  std::string program;    // the full path of the program
  std::string listName;   // "CALLERS.LST"
  std::string fileblock;  // "USRSFIL"
  std::string kind;       // "Caller": what the program's messages call a record
  size_t recordSize;
  int32_t keyCount;
  std::string (*banner)();                            // what every run shows first
  int32_t (*liveRecords)(const std::string& folder);  // in the database of `folder`
  std::string (*verify)(const std::string& folder);   // "" when the database is sound

  std::string File(const std::string& extension) const { return fileblock + extension; }
  // "Error rebuilding Caller database!"
  std::string RebuildError() const { return "Error rebuilding " + kind + " database!"; }
};

// A whole run in `folder` with `env` added to the test's environment and
// files limited to `fileSizeLimit` bytes; standard error goes with the output.
halbtest::RunResult RunImporter(const Importer& importer, const std::string& folder,
                                const std::vector<std::string>& env = {}, long fileSizeLimit = -1);

// Empty when isamtool check finds the fileblock in `folder` sound; else its
// report.
std::string IsamtoolCheck(const Importer& importer, const std::string& folder);

}  // namespace importer_test
