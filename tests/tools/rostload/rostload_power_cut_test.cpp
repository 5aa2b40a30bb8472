// ROSTLOAD over a stored caller database, with the power cut at every
// change and commit of its run: every caller whose store had returned is
// there with the list's contents, nothing is half stored, and the run with
// the same list after it stores every caller once.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/power_cut_loop.h"
#include "tests/tools/importer_support/record_bytes.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {
namespace {

constexpr int kStoredBefore = 12;
int gStored = kStoredBefore;  // stored before the list: none in a first run
// The list: added callers and replacements of stored ones, in turn.
struct ListBlock {
  std::string name;
  int security;
};
// Added callers, and replacements of stored ones with new contents.
const std::vector<ListBlock> kAdded = {{"NEW 1", 101}, {"NEW 2", 102}, {"NEW 3", 103}};
const std::vector<ListBlock> kReplaced = {{"OLD 2", 902}, {"OLD 5", 905}, {"OLD 9", 909}};
const std::vector<ListBlock>* gList = &kAdded;  // the list of the running test

std::string ListOf(const std::vector<ListBlock>& blocks) {
  std::string list;
  for (const ListBlock& b : blocks)
    list += Block({{"NAME", b.name}, {"SECURITY", std::to_string(b.security)}});
  return list;
}

// The stored callers: OLD i with security i.
std::string StoredList() {
  std::string list;
  for (int i = 1; i <= kStoredBefore; ++i)
    list += Block({{"NAME", "OLD " + std::to_string(i)}, {"SECURITY", std::to_string(i)}});
  return list;
}

std::string Check(const std::string& folder, int returned) {
  if (std::string v = VerifyCallerBase(folder); !v.empty()) return v;
  std::map<std::string, int> security;
  for (const std::string& record : ReadCallerBase(folder).records) {
    if (!IsLive(record)) continue;
    const int value = static_cast<int>(importer_test::GetLittleEndian(record, field::kSecurity, 2));
    if (!security.emplace(NameOf(record), value).second) return NameOf(record) + " twice";
  }
  std::map<std::string, int> old;
  for (int i = 1; i <= gStored; ++i) old["OLD " + std::to_string(i)] = i;
  for (int b = 0; b < static_cast<int>(gList->size()); ++b) {
    const ListBlock& block = (*gList)[b];
    auto it = security.find(block.name);
    const bool stored = it != security.end();
    const bool asListed = stored && it->second == block.security;
    const bool asBefore = old.count(block.name) ? stored && it->second == old[block.name] : !stored;
    if (b < returned ? !asListed : !asListed && !asBefore)
      return block.name + (b < returned ? " lost after its store returned" : " half stored");
    old.erase(block.name);
  }
  for (const auto& [name, value] : old) {
    auto it = security.find(name);
    if (it == security.end() || it->second != value) return name + " lost or changed";
  }
  return "";
}

using importer_test::PowerCutVariant;

class RostloadPowerCut : public ::testing::TestWithParam<PowerCutVariant> {};

TEST_P(RostloadPowerCut, AtEveryPointOfARunOverStoredCallers) {
  gList = GetParam().replaced ? &kReplaced : &kAdded;
  importer_test::ExpectEveryCutRecovered({.importer = Rostload(),
                                          .list = ListOf(*gList),
                                          .blocks = static_cast<int>(gList->size()),
                                          .env = GetParam().env,
                                          .echoMarker = "BEGIN-CALLER-",
                                          .check = Check},
                                         StoredList(), GetParam().action,
                                         std::string("ROSTLOAD ") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Variants, RostloadPowerCut,
                         ::testing::ValuesIn(importer_test::PowerCutVariants()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rostload_test
