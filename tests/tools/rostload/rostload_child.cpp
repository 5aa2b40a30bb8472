#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {

RunResult RunRostload(const std::string& folder, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::string& input,
                      long fileSizeLimit) {
  return RunProgram({.program = HALB_BIN_ROSTLOAD,
                     .folder = folder,
                     .args = args,
                     .env = env,
                     .fileSizeLimit = fileSizeLimit,
                     .input = input,
                     .mergeErrors = true});
}

}  // namespace rostload_test
