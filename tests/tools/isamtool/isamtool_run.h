// The built isamtool run as a child process in a folder, its standard
// output and standard error kept apart, and the fileblocks the tests make
// with the engine in the test process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace isamtool_test {

// Runs isamtool with `args` in `folder`, `env` ("NAME=value") added to the
// test's environment.
halbtest::RunResult RunIsamtool(const std::string& folder, const std::vector<std::string>& args,
                                const std::vector<std::string>& env = {});

// Little-endian numbers inside a file's bytes.
int32_t GetInt32(const std::string& bytes, size_t at);
void PutInt32(std::string& bytes, size_t at, int32_t value);
uint16_t GetWord(const std::string& bytes, size_t at);
void PutWord(std::string& bytes, size_t at, uint16_t value);

}  // namespace isamtool_test
