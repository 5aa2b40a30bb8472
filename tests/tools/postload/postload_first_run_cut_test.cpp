// POSTLOAD's first run, which creates the message database, with the power
// cut at every change and commit of it, the create included: the runs
// after it end with exit code 0, every message whose store had returned is
// there, and the run with the same list stores every message once.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/importer_support/other_station.h"
#include "tests/tools/importer_support/power_cut_loop.h"
#include "tests/tools/postload/message_files.h"
#include "tests/tools/postload/postload_child.h"

namespace postload_test {
namespace {

struct ListBlock {
  int32_t number;
  std::string subject;
};
const std::vector<ListBlock> kList = {{101, "NEW 101"}, {102, "NEW 102"}, {103, "NEW 103"}};

std::string ListText() {
  std::string list;
  for (const ListBlock& b : kList)
    list += Numbered(b.number, b.subject, "01-01-1990 10:01:" + std::to_string(b.number - 60));
  return list;
}

// Each message before `returned` as listed, each later one as listed or
// absent, nothing else and nothing twice.
std::string Check(const std::string& folder, int returned) {
  if (std::string v = VerifyMailBase(folder); !v.empty()) return v;
  std::map<int32_t, std::string> subject;
  for (const std::string& record : ReadMailBase(folder).records) {
    if (!IsLive(record)) continue;
    if (!subject.emplace(NumberOf(record), SubjectOf(record)).second)
      return "message " + std::to_string(NumberOf(record)) + " twice";
  }
  for (int b = 0; b < static_cast<int>(kList.size()); ++b) {
    auto it = subject.find(kList[b].number);
    const bool asListed = it != subject.end() && it->second == kList[b].subject;
    if (b < returned && !asListed) return kList[b].subject + " lost after its store returned";
    if (it != subject.end() && !asListed) return kList[b].subject + " half stored";
    if (it != subject.end()) subject.erase(it);
  }
  return subject.empty()
             ? ""
             : "message " + std::to_string(subject.begin()->first) + " stored, not in the list";
}

struct FirstRunVariant {
  const char* name;
  std::vector<std::string> env;
  const char* action;
};
void PrintTo(const FirstRunVariant& variant, std::ostream* os) {
  *os << variant.name;
}

class PostloadPowerCutFirstRun : public ::testing::TestWithParam<FirstRunVariant> {};

TEST_P(PostloadPowerCutFirstRun, AtEveryPointOfTheRunThatCreatesTheDatabase) {
  importer_test::ExpectEveryFirstRunCutRecovered({.importer = Postload(),
                                                  .list = ListText(),
                                                  .blocks = static_cast<int>(kList.size()),
                                                  .env = GetParam().env,
                                                  .echoMarker = "BEGIN-MESSAGE",
                                                  .check = Check},
                                                 GetParam().action,
                                                 std::string("POSTLOAD ") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, PostloadPowerCutFirstRun,
    ::testing::Values(FirstRunVariant{"Alone", {}, "cut"}, FirstRunVariant{"AloneTorn", {}, "torn"},
                      FirstRunVariant{"OnANetwork", importer_test::kStationOne, "cut"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace postload_test
