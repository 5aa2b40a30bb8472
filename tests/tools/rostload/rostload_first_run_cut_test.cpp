// ROSTLOAD's first run, which creates the caller database, with the power
// cut at every change and commit of it, the create included: the runs
// after it end with exit code 0, every caller whose store had returned is
// there, and the run with the same list stores every caller once.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/importer_support/other_station.h"
#include "tests/tools/importer_support/power_cut_loop.h"
#include "tests/tools/importer_support/record_bytes.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {
namespace {

struct ListBlock {
  std::string name;
  int security;
};
const std::vector<ListBlock> kList = {{"NEW 1", 101}, {"NEW 2", 102}, {"NEW 3", 103}};

std::string ListText() {
  std::string list;
  for (const ListBlock& b : kList)
    list += Block({{"NAME", b.name}, {"SECURITY", std::to_string(b.security)}});
  return list;
}

// Each caller before `returned` as listed, each later one as listed or
// absent, nothing else and nothing twice.
std::string Check(const std::string& folder, int returned) {
  if (std::string v = VerifyCallerBase(folder); !v.empty()) return v;
  std::map<std::string, int> security;
  for (const std::string& record : ReadCallerBase(folder).records) {
    if (!IsLive(record)) continue;
    const int value = static_cast<int>(importer_test::GetLittleEndian(record, field::kSecurity, 2));
    if (!security.emplace(NameOf(record), value).second) return NameOf(record) + " twice";
  }
  for (int b = 0; b < static_cast<int>(kList.size()); ++b) {
    auto it = security.find(kList[b].name);
    const bool asListed = it != security.end() && it->second == kList[b].security;
    if (b < returned && !asListed) return kList[b].name + " lost after its store returned";
    if (it != security.end() && !asListed) return kList[b].name + " half stored";
    if (it != security.end()) security.erase(it);
  }
  return security.empty() ? "" : security.begin()->first + " stored, not in the list";
}

struct FirstRunVariant {
  const char* name;
  std::vector<std::string> env;
  const char* action;
};
void PrintTo(const FirstRunVariant& variant, std::ostream* os) {
  *os << variant.name;
}

class RostloadPowerCutFirstRun : public ::testing::TestWithParam<FirstRunVariant> {};

TEST_P(RostloadPowerCutFirstRun, AtEveryPointOfTheRunThatCreatesTheDatabase) {
  importer_test::ExpectEveryFirstRunCutRecovered({.importer = Rostload(),
                                                  .list = ListText(),
                                                  .blocks = static_cast<int>(kList.size()),
                                                  .env = GetParam().env,
                                                  .echoMarker = "BEGIN-CALLER-",
                                                  .check = Check},
                                                 GetParam().action,
                                                 std::string("ROSTLOAD ") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, RostloadPowerCutFirstRun,
    ::testing::Values(FirstRunVariant{"Alone", {}, "cut"}, FirstRunVariant{"AloneTorn", {}, "torn"},
                      FirstRunVariant{"OnANetwork", importer_test::kStationOne, "cut"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rostload_test
