// Running a built program in a folder, the way a batch file would: no
// controlling terminal (so the console writes to standard output as a
// stream), no input (so a wait for a key returns at once).
#pragma once

#include <filesystem>
#include <string>

namespace legacy_fixture {

struct RunResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

// Runs `program` in `folder` with `environment` ("NAME=value ..." or "").
RunResult RunIn(const std::filesystem::path& folder, const std::string& program,
                const std::string& environment = "");

// `text` in single quotes for the shell.
std::string ShellQuote(const std::string& text);

}  // namespace legacy_fixture
