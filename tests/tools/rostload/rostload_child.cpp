/*
 * Describes the built program to the shared importer tests and starts single runs of it.
 * Rostload() supplies file names, record layout and the callbacks that inspect the database;
 * RunRostload() passes its arguments on to RunProgram.
 */
#include "tests/tools/rostload/rostload_child.h"

#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/expected_output.h"

namespace rostload_test {

const importer_test::Importer& Rostload() {
  // Built on the first call, so a constant initialized at program start in another file can
  // already use it.
  static const importer_test::Importer rostload{
      .program = HALB_BIN_ROSTLOAD,
      .listName = "CALLERS.LST",
      .fileblock = "USRSFIL",
      .kind = "Caller",
      .recordSize = kRecordSize,
      .keyCount = 6,
      .banner = Banner,
      .liveRecords = [](const std::string& folder) { return ReadCallerBase(folder).live; },
      .verify = VerifyCallerBase,
  };
  return rostload;
}

RunResult RunRostload(const std::string& folder, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::string& input,
                      long fileSizeLimit) {
  // With mergeErrors, error text lands in the same output that the tests search and compare.
  return RunProgram({.program = HALB_BIN_ROSTLOAD,
                     .folder = folder,
                     .args = args,
                     .env = env,
                     .fileSizeLimit = fileSizeLimit,
                     .input = input,
                     .mergeErrors = true});
}

}  // namespace rostload_test
