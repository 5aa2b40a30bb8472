#include "tests/tools/rostdump/run_program.h"

#include <cstdlib>
#include <fstream>

#include "tests/tools/rostdump/legacy_fixture.h"

namespace legacy_fixture {

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

RunResult RunIn(const std::filesystem::path& folder, const std::string& program,
                const std::string& environment) {
  ScratchDir results;
  const std::filesystem::path out = results / "output";
  const std::filesystem::path rc = results / "rc";
  const std::string command = "cd " + ShellQuote(folder.string()) + " && env " + environment +
                              " setsid -w " + ShellQuote(program) + " </dev/null >" +
                              ShellQuote(out.string()) + " 2>&1; echo $? >" +
                              ShellQuote(rc.string());
  RunResult result;
  if (std::system(command.c_str()) != 0) return result;
  std::ifstream(rc) >> result.exitCode;
  result.output = ReadBytes(out);
  return result;
}

}  // namespace legacy_fixture
