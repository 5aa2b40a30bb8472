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

}  // namespace importer_test
