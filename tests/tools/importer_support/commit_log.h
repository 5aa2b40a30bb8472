// The commits of an importer's run, logged by a preloaded library.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace importer_test {

// The environment of a run whose commits are logged to `logPath`.
std::vector<std::string> CommitLogEnvironment(const std::string& logPath);
// The commits of the import: those logged after the create of a new
// database renamed its files into place and before the rebuild at the end
// of the run moves the data file aside (a rename to a ".SAV" name), folder
// commits left out: file name and count.
std::map<std::string, int> CommitsBeforeTheRebuild(const std::string& logPath);

}  // namespace importer_test
