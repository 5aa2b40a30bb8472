// Two ROSTLOAD runs at once on one folder, each with a list of its own:
// single stations and networked ones in every order, and a single station
// beside a networked station's rebuild. The second run never works on the
// database beside the first, and every caller ends up stored once.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/tools/importer_support/pair_runs.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {
namespace {

using importer_test::RunKind;

std::string Name(int n) {
  return "CALLER " + std::to_string(n);
}

std::string Callers(int first, int count) {
  std::string list;
  for (int n = first; n < first + count; ++n)
    list += Block({{"NAME", Name(n)}, {"SECURITY", std::to_string(n % 100)}});
  return list;
}

std::multiset<std::string> StoredNames(const std::string& folder) {
  std::multiset<std::string> names;
  for (const std::string& record : ReadCallerBase(folder).records)
    if (IsLive(record)) names.insert(NameOf(record));
  return names;
}

const importer_test::PairProgram kRostload{{Rostload(), "NAME"}, Callers, Name, StoredNames};

TEST(RostloadPairs, SingleBesideSingle) {
  importer_test::ExpectPairLosesNothing(kRostload, RunKind::kSingle, RunKind::kSingle);
}

TEST(RostloadPairs, NetworkedBesideSingle) {
  importer_test::ExpectPairLosesNothing(kRostload, RunKind::kSingle, RunKind::kNetworked);
}

TEST(RostloadPairs, SingleBesideNetworked) {
  importer_test::ExpectPairLosesNothing(kRostload, RunKind::kNetworked, RunKind::kSingle);
}

TEST(RostloadPairs, NetworkedBesideNetworked) {
  importer_test::ExpectPairLosesNothing(kRostload, RunKind::kNetworked, RunKind::kNetworked);
}

TEST(RostloadPairs, SingleBesideANetworkedRebuild) {
  importer_test::ExpectSingleBesideARebuildLosesNothing(kRostload);
}

}  // namespace
}  // namespace rostload_test
