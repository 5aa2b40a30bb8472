#include "tests/tools/postload/postload_child.h"

namespace postload_test {

RunResult RunPostload(const std::string& folder, const std::vector<std::string>& env,
                      const std::string& input, long fileSizeLimit) {
  return RunProgram({.program = HALB_BIN_POSTLOAD,
                     .folder = folder,
                     .env = env,
                     .fileSizeLimit = fileSizeLimit,
                     .input = input,
                     .mergeErrors = true});
}

}  // namespace postload_test
