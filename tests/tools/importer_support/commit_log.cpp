/*
 * Prepares the environment of a logged run and afterwards counts the file names in its log.
 */
#include "tests/tools/importer_support/commit_log.h"

#include <fstream>

namespace importer_test {

std::vector<std::string> CommitLogEnvironment(const std::string& logPath) {
  // AddressSanitizer stops a program when a preloaded library comes before its runtime, so that
  // check is switched off.
  return {std::string("LD_PRELOAD=") + HALB_LOG_COMMITS, "HALB_COMMIT_LOG=" + logPath,
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

std::map<std::string, int> CommitsBeforeTheRebuild(const std::string& logPath) {
  std::map<std::string, int> commits;
  std::ifstream log(logPath);
  // A log of A, B, A, rename, A gives A 2 and B 1; a log that cannot be opened gives an empty map.
  for (std::string line; std::getline(log, line) && line != "rename";) ++commits[line];
  return commits;
}

}  // namespace importer_test
