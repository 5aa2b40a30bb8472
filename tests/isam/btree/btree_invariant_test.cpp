// The page check behind the tree invariants of the test builds: it tells
// a sound page from each way a page can break them, and a broken check
// ends the program naming the invariant.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "isam/btree/btree.h"
#include "isam/dos/invariant.h"

using namespace isam;

namespace {

constexpr uint8_t kKeyLength = 10;

IsamFileDesc Key() {
  IsamFileDesc d;
  d.keyLength = kKeyLength;
  return d;
}

// A leaf of n items with the keys K000, K002, K004, ...
PageImage Leaf(uint16_t n) {
  PageImage img;
  std::memset(img.bytes, 0, sizeof img.bytes);
  for (uint16_t i = 1; i <= n; ++i) {
    // Pads the number to three digits so that string order follows item order: item 5 gets "K010",
    // item 40 "K080". This holds while 2 * i stays below 1000.
    std::string key =
        "K" + std::string(3 - std::to_string(2 * i).size(), '0') + std::to_string(2 * i);
    img.Put(i, RawItem::Make(i, 0, key));
  }
  img.SetCount(n);
  return img;
}

// One way to break a sound leaf. The root flag goes to the check with the page, because the least
// item count differs between the root and other pages.
struct Damage {
  const char* what;
  bool root;
  std::function<void(PageImage&)> apply;
};

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.what;
}

class PageInvariantTest : public ::testing::TestWithParam<Damage> {};

TEST_P(PageInvariantTest, BrokenPageIsTold) {
  PageImage img = Leaf(40);
  // The same leaf must pass before the damage, so that only the damage can explain the refusal.
  // Its 40 items satisfy the minimum of 31 as well.
  ASSERT_TRUE(PageHoldsInvariants(img, Key(), GetParam().root));
  GetParam().apply(img);
  EXPECT_FALSE(PageHoldsInvariants(img, Key(), GetParam().root));
}

// Each case aims at one rule. The overlong key has 11 characters against a key length of 10 and
// still sorts after K078, so the order of the page stays intact.
INSTANTIATE_TEST_SUITE_P(
    Damages, PageInvariantTest,
    ::testing::Values(Damage{"two items out of order", false,
                             [](PageImage& p) {
                               RawItem a = p.Get(7);
                               p.Put(7, p.Get(8));
                               p.Put(8, a);
                             }},
                      Damage{"a key repeated in a unique key", false,
                             [](PageImage& p) { p.Put(9, p.Get(8)); }},
                      Damage{"a page other than the root under 31 items", false,
                             [](PageImage& p) { p.SetCount(30); }},
                      Damage{"an empty root", true, [](PageImage& p) { p.SetCount(0); }},
                      Damage{"a key longer than the key's length", false,
                             [](PageImage& p) { p.Put(40, RawItem::Make(40, 0, "K999999999X")); }},
                      Damage{"a child on one item of a leaf", false, [](PageImage& p) {
                               RawItem item = p.Get(5);
                               item.SetChild(3);
                               // The change was made on a local copy, so it has to be put back
                               // into the page.
                               p.Put(5, item);
                             }}));

TEST(InvariantCheckDeathTest, BrokenCheckAbortsNamingTheInvariant) {
  if (!kInvariantChecks) GTEST_SKIP() << "built without HALB_INVARIANT_CHECKS";
  PageImage img = Leaf(40);
  img.SetCount(30);
  // The pattern holds the checked expression as text, so renaming img or rewording the call means
  // changing the pattern too.
  EXPECT_DEATH(ISAM_CHECK(PageHoldsInvariants(img, Key(), false)),
               "btree_invariant_test.cpp:[0-9]+: engine invariant broken: "
               "PageHoldsInvariants\\(img, Key\\(\\), false\\)");
}

}  // namespace
