// How an importer reports a failed engine operation: a line naming the
// operation, then "IsamErrorNum = " and the number.
#pragma once

#include <string>

namespace importer {

// The operation's line and the IsamErrorNum line.
void ShowEngineFailure(const std::string& failedLine);

// An empty line, the failure, an empty line; then BTReleaseIsam when
// `release` is set, and the end of the program with `exitCode`.
[[noreturn]] void EndAfterFailure(const std::string& failedLine, bool release, int exitCode);

}  // namespace importer
