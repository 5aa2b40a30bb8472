#include "common/suite_version.h"

// HALB_SUITE_VERSION comes from the build: the project version.
const char* SuiteVersion() {
  return HALB_SUITE_VERSION;
}

std::string SuiteVersionLine(const std::string& program) {
  return program + " (HALBERON data utilities) " + SuiteVersion();
}
