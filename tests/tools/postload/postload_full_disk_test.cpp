// POSTLOAD on a disk that fills (see importer_support/full_disk_runs.h):
// no message that was stored is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/tools/importer_support/full_disk_runs.h"
#include "tests/tools/postload/message_files.h"
#include "tests/tools/postload/postload_child.h"

namespace postload_test {
namespace {

using importer_test::FullDisk;

// Handed to the shared run together with List, which turns the count into blocks numbered from 1.
constexpr int kMessages = 40;

std::string Subject(int i) {
  return "M " + std::to_string(i);
}

// Dates apart to the day, so that no message repeats another's date key.
std::string List(int messages) {
  std::string list;
  for (int i = 1; i <= messages; ++i) {
    char date[32];
    // Month 1 + i / 28 and day 1 + i % 28 stay valid dates up to i = 335: 27 gives 01-28, 28 gives
    // 02-01. The rebuild would drop a message that repeated a date.
    std::snprintf(date, sizeof date, "%02d-%02d-1993", 1 + i / 28, 1 + i % 28);
    list += Numbered(i, Subject(i), date);
  }
  return list;
}

void ExpectEveryMessage(const std::string& folder, int messages) {
  EXPECT_EQ(VerifyMailBase(folder), "");
  std::vector<std::string> stored = StoredSubjects(folder);
  std::vector<std::string> expected;
  for (int i = 1; i <= messages; ++i) expected.push_back(Subject(i));
  // Both sides are sorted as text, "M 10" before "M 2", so the order of storage does not matter
  // while a lost or doubled subject still shows.
  std::sort(stored.begin(), stored.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(stored, expected);
}

const importer_test::FullDiskLoad& Load() {
  static const importer_test::FullDiskLoad load{Postload(), List, ExpectEveryMessage};
  return load;
}

// Files may grow to 20 KB: 8 messages fit.
TEST(PostloadFullDisk, UnderAFileSizeLimitAndThenWithout) {
  // The list of 12 is longer than the 8 messages that fit, so the limit is met part way through
  // it.
  importer_test::ExpectLoadUnderAFileSizeLimit(Load(), 12, 20 * 1024, 8);
}

class PostloadOnAFullDisk : public ::testing::TestWithParam<FullDisk> {};

TEST_P(PostloadOnAFullDisk, ReportsItLosesNothingAndCompletesOnceFreed) {
  importer_test::ExpectFullDiskReportedAndRecovered(Load(), kMessages, GetParam());
}

// The name of a FullDisk becomes part of the test's name, so it must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Postload, PostloadOnAFullDisk,
                         ::testing::Values(FullDisk{"PartWayThroughTheList", 49152, true},
                                           FullDisk{"DuringTheRebuild", 131072, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace postload_test
