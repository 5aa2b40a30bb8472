// POSTLOAD over a stored message database, with the power cut at every
// change and commit of its run: every message whose store had returned is
// there with the list's contents, nothing is half stored, and the run with
// the same list after it stores every message once.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/power_cut_loop.h"
#include "tests/tools/postload/message_files.h"
#include "tests/tools/postload/postload_child.h"

namespace postload_test {
namespace {

constexpr int kStoredBefore = 10;
int gStored = kStoredBefore;  // stored before the list: none in a first run
struct ListBlock {
  int32_t number;
  std::string subject;
};
// Added messages, and replacements of stored ones with new contents.
const std::vector<ListBlock> kAdded = {{101, "NEW 101"}, {102, "NEW 102"}, {103, "NEW 103"}};
const std::vector<ListBlock> kReplaced = {{2, "AGAIN 2"}, {5, "AGAIN 5"}, {9, "AGAIN 9"}};
const std::vector<ListBlock>* gList = &kAdded;  // the list of the running test

// Each message has a date of its own: the day counts the numbers.
std::string Dated(int32_t number, const std::string& subject) {
  char date[32];
  std::snprintf(date, sizeof date, "01-01-19%02d 10:%02d:%02d", 90 + number / 3600 % 10,
                number / 60 % 60, number % 60);
  return Numbered(number, subject, date);
}

std::string ListOf(const std::vector<ListBlock>& blocks) {
  std::string list;
  for (const ListBlock& b : blocks) list += Dated(b.number, b.subject);
  return list;
}

std::string StoredList() {
  std::string list;
  for (int i = 1; i <= kStoredBefore; ++i) list += Dated(i, "OLD " + std::to_string(i));
  return list;
}

std::string Check(const std::string& folder, int returned) {
  if (std::string v = VerifyMailBase(folder); !v.empty()) return v;
  std::map<int32_t, std::string> subject;
  for (const std::string& record : ReadMailBase(folder).records) {
    if (!IsLive(record)) continue;
    if (!subject.emplace(NumberOf(record), SubjectOf(record)).second)
      return "message " + std::to_string(NumberOf(record)) + " twice";
  }
  std::map<int32_t, std::string> old;
  for (int i = 1; i <= gStored; ++i) old[i] = "OLD " + std::to_string(i);
  for (int b = 0; b < static_cast<int>(gList->size()); ++b) {
    const ListBlock& block = (*gList)[b];
    auto it = subject.find(block.number);
    const bool stored = it != subject.end();
    const bool asListed = stored && it->second == block.subject;
    const bool asBefore =
        old.count(block.number) ? stored && it->second == old[block.number] : !stored;
    if (b < returned ? !asListed : !asListed && !asBefore)
      return block.subject + (b < returned ? " lost after its store returned" : " half stored");
    old.erase(block.number);
  }
  for (const auto& [number, text] : old) {
    auto it = subject.find(number);
    if (it == subject.end() || it->second != text) return text + " lost or changed";
  }
  return "";
}

using importer_test::PowerCutVariant;

class PostloadPowerCut : public ::testing::TestWithParam<PowerCutVariant> {};

TEST_P(PostloadPowerCut, AtEveryPointOfARunOverStoredMessages) {
  gList = GetParam().replaced ? &kReplaced : &kAdded;
  importer_test::ExpectEveryCutRecovered({.importer = Postload(),
                                          .list = ListOf(*gList),
                                          .blocks = static_cast<int>(gList->size()),
                                          .env = GetParam().env,
                                          .echoMarker = "BEGIN-MESSAGE",
                                          .check = Check},
                                         StoredList(), GetParam().action,
                                         std::string("POSTLOAD ") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Variants, PostloadPowerCut,
                         ::testing::ValuesIn(importer_test::PowerCutVariants()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace postload_test
