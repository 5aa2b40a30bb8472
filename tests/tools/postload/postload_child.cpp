/*
 * Describes the program to the shared importer tests and runs it for the tests of its own. Live
 * count and verification both go through message_files, so shared and own tests judge the database
 * by the same keys.
 */
#include "tests/tools/postload/postload_child.h"

#include "tests/tools/postload/expected_output.h"
#include "tests/tools/postload/message_files.h"

namespace postload_test {

const importer_test::Importer& Postload() {
  static const importer_test::Importer postload{
      .program = HALB_BIN_POSTLOAD,
      .listName = "MESSAGES.LST",
      .fileblock = "MAILFIL",
      .kind = "Message",
      .recordSize = kRecordSize,
      .keyCount = 2,
      .banner = Banner,
      .liveRecords = [](const std::string& folder) { return ReadMailBase(folder).live; },
      .verify = VerifyMailBase,
  };
  return postload;
}

RunResult RunPostload(const std::string& folder, const std::vector<std::string>& env,
                      const std::string& input, long fileSizeLimit) {
  // Standard error is merged into the output, so a test compares one text that holds messages and
  // echoes together.
  return RunProgram({.program = HALB_BIN_POSTLOAD,
                     .folder = folder,
                     .env = env,
                     .fileSizeLimit = fileSizeLimit,
                     .input = input,
                     .mergeErrors = true});
}

}  // namespace postload_test
