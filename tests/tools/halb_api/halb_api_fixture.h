// A test fixture: HALB_API installed in a folder of its own and started
// from another, empty folder, so that every test also shows that the
// request file lies beside the program and not in the current folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/halb_api/request_record.h"

namespace halb_api_test {

using halbtest::RunOptions;
using halbtest::RunProgram;
using halbtest::RunResult;

class HalbApiFixture {
 protected:
  halbtest::ScratchFolder home;       // holds the program and its request file
  halbtest::ScratchFolder elsewhere;  // the current folder of every run
  const std::string program = InstallProgram(home.Path());
  const std::string requestFile = home / "HALB_API.DAT";

  RunResult RunWith(const std::vector<std::string>& args, const std::string& input = "") {
    RunOptions options;
    options.program = program;
    options.args = args;
    options.folder = elsewhere.Path();
    options.input = input;
    return RunProgram(options);
  }

  std::string CannotRead() const {
    return FailureOutput(
        {"HALB_API - cannot read " + requestFile, "", "Type \"HALB_API init\" to initialize"});
  }
  std::string CannotCreate() const {
    return FailureOutput({"HALB_API - cannot create " + requestFile});
  }

  void ExpectNothingElsewhere() const {
    EXPECT_TRUE(halbtest::FolderEntries(elsewhere.Path()).empty())
        << "a file appeared in the current folder";
  }
};

}  // namespace halb_api_test
