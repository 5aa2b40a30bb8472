/*
 * Runs a program through the system shell, sending its output and exit code to two files in a
 * scratch folder, then reads both back into the result.
 */
#include "tests/tools/rostdump/run_program.h"

#include <cstdlib>
#include <fstream>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/rostdump/legacy_fixture.h"

namespace legacy_fixture {

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so each one closes the string, adds \'
  // and reopens it: a'b becomes 'a'\''b'.
  for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

RunResult RunIn(const std::filesystem::path& folder, const std::string& program,
                const std::string& environment) {
  halbtest::ScratchFolder results;
  const std::string out = results / "output";
  const std::string rc = results / "rc";
  // `environment` stays unquoted so that the shell splits it into separate assignments; -w makes
  // setsid wait and pass on the program's exit code.
  const std::string command = "cd " + ShellQuote(folder.string()) + " && env " + environment +
                              " setsid -w " + ShellQuote(program) + " </dev/null >" +
                              ShellQuote(out) + " 2>&1; echo $? >" + ShellQuote(rc);
  RunResult result;
  // The last command is the echo, so a program that fails still gets past this check; when the
  // shell itself fails, exitCode stays -1.
  if (std::system(command.c_str()) != 0) return result;
  std::ifstream(rc) >> result.exitCode;
  result.output = halbtest::ReadFile(out);
  return result;
}

}  // namespace legacy_fixture
