// The sample predecessor installation in examples/legacy: a configuration
// and a caller data file whose callers show each rule of the conversion.
#pragma once

#include <string>

namespace legacy_fixture {

std::string SampleConfig();
std::string SampleCallerFile();

}  // namespace legacy_fixture
