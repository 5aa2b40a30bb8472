// The version of the whole suite, one figure for every program: the
// project version of the build (CMakeLists.txt), which the Debian package
// carries too. It is not the host's release text ("HALBERON Release
// 2.01"), which the programs' banners show and the request file checks.
#pragma once

#include <string>

// "2.01".
const char* SuiteVersion();

// The line a program's --version prints: "cfgdump (HALBERON data
// utilities) 2.01" for `program` "cfgdump".
std::string SuiteVersionLine(const std::string& program);
