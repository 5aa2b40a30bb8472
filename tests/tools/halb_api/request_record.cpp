/*
 * Supplies the expected bytes and texts that the tests compare with a run's results, and the
 * installed program itself.
 */
#include "tests/tools/halb_api/request_record.h"

#include <filesystem>

namespace halb_api_test {

namespace fs = std::filesystem;

std::string InstallProgram(const std::string& folder) {
  const std::string path = folder + "/halb_api";
  fs::copy_file(HALB_BIN_HALB_API, path, fs::copy_options::overwrite_existing);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  return path;
}

std::string BuiltInFile() {
  std::string file(kRecordSize, '\0');
  file[0] = 12;
  // Service n is at offset n + 1, so 9 is at 10 and 11 at 12; offset 11, for service 10, stays 0.
  for (size_t offset = 2; offset <= 10; ++offset) file[offset] = 1;
  for (size_t offset = 12; offset <= 22; ++offset) file[offset] = 1;
  return file;
}

std::string WithRequestLine(std::string file, const std::string& line) {
  file[kLineLengthOffset] = static_cast<char>(line.size());
  // Up to 127 characters fit between offset 28 and the end at 155; a longer line would make the
  // record grow.
  file.replace(kLineOffset, line.size(), line);
  return file;
}

std::string FailureOutput(const std::vector<std::string>& lines) {
  std::string output = "\n";
  for (const std::string& line : lines) output += line + "\n";
  output.insert(output.size() - 1, "\a");
  return output;
}

}  // namespace halb_api_test
