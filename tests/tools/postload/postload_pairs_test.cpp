// Two POSTLOAD runs at once on one folder, each with a list of its own:
// single stations and networked ones in every order, and a single station
// beside a networked station's rebuild. The second run never works on the
// database beside the first, and every message ends up stored once.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/importer_support/pair_runs.h"
#include "tests/tools/postload/message_files.h"
#include "tests/tools/postload/postload_child.h"

namespace postload_test {
namespace {

using importer_test::RunKind;

std::string Subject(int n) {
  return "MESSAGE " + std::to_string(n);
}

// Each message with a number and a date of its own: neither key repeats.
std::string Messages(int first, int count) {
  std::string list;
  for (int n = first; n < first + count; ++n) {
    char date[32];
    std::snprintf(date, sizeof date, "06-01-1993 %02d:%02d:%02d", n / 3600, n / 60 % 60, n % 60);
    list += Numbered(n, Subject(n), date);
  }
  return list;
}

std::multiset<std::string> Stored(const std::string& folder) {
  const std::vector<std::string> subjects = StoredSubjects(folder);
  return {subjects.begin(), subjects.end()};
}

const importer_test::PairProgram kPostload{{Postload(), "SUBJECT"}, Messages, Subject, Stored};

TEST(PostloadPairs, SingleBesideSingle) {
  importer_test::ExpectPairLosesNothing(kPostload, RunKind::kSingle, RunKind::kSingle);
}

TEST(PostloadPairs, NetworkedBesideSingle) {
  importer_test::ExpectPairLosesNothing(kPostload, RunKind::kSingle, RunKind::kNetworked);
}

TEST(PostloadPairs, SingleBesideNetworked) {
  importer_test::ExpectPairLosesNothing(kPostload, RunKind::kNetworked, RunKind::kSingle);
}

TEST(PostloadPairs, NetworkedBesideNetworked) {
  importer_test::ExpectPairLosesNothing(kPostload, RunKind::kNetworked, RunKind::kNetworked);
}

TEST(PostloadPairs, SingleBesideANetworkedRebuild) {
  importer_test::ExpectSingleBesideARebuildLosesNothing(kPostload);
}

}  // namespace
}  // namespace postload_test
