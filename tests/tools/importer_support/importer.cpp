/*
 * Starts the importer or isamtool in a given folder through the shared RunProgram helper, with
 * standard error merged into the output so that a test sees the messages of both streams.
 */
#include "tests/tools/importer_support/importer.h"

namespace importer_test {

halbtest::RunResult RunImporter(const Importer& importer, const std::string& folder,
                                const std::vector<std::string>& env, long fileSizeLimit) {
  return halbtest::RunProgram({.program = importer.program,
                               .folder = folder,
                               .env = env,
                               .fileSizeLimit = fileSizeLimit,
                               .mergeErrors = true});
}

std::string IsamtoolCheck(const Importer& importer, const std::string& folder) {
  const halbtest::RunResult run = halbtest::RunProgram({.program = HALB_BIN_ISAMTOOL,
                                                        .folder = folder,
                                                        .args = {"check", importer.fileblock},
                                                        .mergeErrors = true});
  // The exit code alone decides; whatever a successful check prints is dropped.
  return run.exitCode == 0 ? "" : run.out;
}

}  // namespace importer_test
