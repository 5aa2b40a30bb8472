// POSTLOAD's busy question (see importer_support/busy_runs.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/importer_support/busy_runs.h"
#include "tests/tools/importer_support/other_station.h"
#include "tests/tools/postload/message_files.h"
#include "tests/tools/postload/postload_child.h"

namespace postload_test {
namespace {

// Message 1 is only in the stored list and message 2 only in the next one, so finding a number
// tells which list was loaded. The searched text has to match key 1 exactly: nine blanks and the
// digit, ten characters in all.
const importer_test::BusyLoad& Load() {
  static const importer_test::BusyLoad load{
      .importer = Postload(),
      .storedList = Numbered(1, "ONE", "01-01-1993"),
      .nextList = Numbered(2, "TWO", "01-02-1993"),
      .storedFound =
          [](const std::string& folder) { return FindByKey(folder, 1, "         1") != 0; },
      .nextFound =
          [](const std::string& folder) { return FindByKey(folder, 1, "         2") != 0; },
  };
  return load;
}

class PostloadBusy : public importer_test::OtherStationTest {
 protected:
  // Loads the database before the other station comes into play, so both tests begin with the same
  // stored data.
  void Prepare() override { importer_test::LoadForTheBusyRun(Load(), dir); }
};

TEST_F(PostloadBusy, AnswerNEndsTheRunWithExitCodeZero) {
  importer_test::ExpectAnswerNEndsTheRun(Load(), dir);
}

TEST_F(PostloadBusy, AnswerYTriesAgainUntilTheLockIsFree) {
  importer_test::ExpectAnswerYTriesAgain(Load(), dir);
}

}  // namespace
}  // namespace postload_test
