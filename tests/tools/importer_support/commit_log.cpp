/*
 * Has a preloaded library log a run's commits, then counts them by file name, with the rename
 * lines in the log marking where counting restarts and ends.
 */
#include "tests/tools/importer_support/commit_log.h"

#include <fstream>

namespace importer_test {

std::vector<std::string> CommitLogEnvironment(const std::string& logPath) {
  // AddressSanitizer would otherwise stop the program at its start, because the preloaded library
  // comes before its runtime.
  return {std::string("LD_PRELOAD=") + HALB_LOG_COMMITS, "HALB_COMMIT_LOG=" + logPath,
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

std::map<std::string, int> CommitsBeforeTheRebuild(const std::string& logPath) {
  std::map<std::string, int> commits;
  std::ifstream log(logPath);
  const std::string rename = "rename ", saved = ".SAV";
  // For example, the lines A, "rename B", A, A, "rename C.SAV", A give A a count of 2.
  for (std::string line; std::getline(log, line);) {
    if (line.rfind(rename, 0) != 0) {
      if (line != "folder") ++commits[line];
    } else if (line.size() >= saved.size() &&
               line.compare(line.size() - saved.size(), saved.size(), saved) == 0) {
      break;
    } else {
      commits.clear();  // the create's own commits
    }
  }
  return commits;
}

}  // namespace importer_test
