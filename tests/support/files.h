// Whole files as bytes, and what a folder holds.
#pragma once

#include <string>
#include <vector>

namespace halbtest {

// Every byte of the file; "" when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces the file with `bytes`; throws std::runtime_error when it
// cannot, which fails the test that asked.
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The names in `folder`, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

// A string literal with every byte it holds, NULs included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

}  // namespace halbtest
