// A lookup reads one page per level through the pool of 8 buffers, and
// none once the pages are buffered. Reads are counted by the process's own
// I/O counters: read calls and bytes read.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "tests/isam/btree/btree_fixture.h"

namespace btree_test {
namespace {

struct IoCount {
  int64_t bytes = 0;  // rchar
  int64_t calls = 0;  // syscr
  size_t textSize = 0;
};

IoCount ReadIoCount() {
  std::ifstream in("/proc/self/io");
  std::stringstream text;
  text << in.rdbuf();
  IoCount count;
  count.textSize = text.str().size();
  std::string name;
  int64_t value = 0;
  while (text >> name >> value) {
    if (name == "rchar:") count.bytes = value;
    if (name == "syscr:") count.calls = value;
  }
  return count;
}

class PoolReadTest : public BtreeTest {
 protected:
  static constexpr uint16_t kKey = 1;
  static constexpr int32_t kPage = 62 * 10 + 564;

  void SetUp() override {
    BtreeTest::SetUp();
    if (!std::ifstream("/proc/self/io")) GTEST_SKIP() << "no /proc/self/io";
    // The read calls that reading the counters costs itself.
    IoCount first = ReadIoCount();
    IoCount second = ReadIoCount();
    selfCalls_ = second.calls - first.calls;
  }

  // The index reads of one locate (read calls, bytes).
  std::pair<int64_t, int64_t> ReadsOfLocate(const std::string& s) {
    IoCount before = ReadIoCount();
    int32_t r = LocateOk(kKey, s);
    IoCount after = ReadIoCount();
    EXPECT_EQ(r, std::stoi(s) + 1);
    return {after.calls - before.calls - selfCalls_,
            after.bytes - before.bytes - int64_t(before.textSize)};
  }

  int64_t selfCalls_ = 0;
};

TEST_F(PoolReadTest, LookupReadsOnePagePerLevelOnceThenNone) {
  CreateAndOpen({{10, false}});
  ASSERT_EQ((poolCounts_ >> 16) + (poolCounts_ & 0xFFFF), 8) << "the minimal pool";
  std::mt19937 random(5);
  std::set<int> values;
  while (values.size() < 10000) values.insert(int(random() % 10000000));
  std::vector<int> order(values.begin(), values.end());
  std::shuffle(order.begin(), order.end(), random);
  for (int v : order) InsertOk(kKey, v + 1, Num(v, 8));
  Close();

  IndexImage image(kIndexName, Lengths());
  TreeScan scan = ScanKey(image, kKey, false);
  ASSERT_TRUE(scan.faults.empty());
  ASSERT_EQ(scan.depth, 3);
  // An entry of the first leaf and one of the last: their paths share
  // only the root.
  Page root = image.ReadPage(kKey, image.Header(kKey).root);
  Page firstInner = image.ReadPage(kKey, root.leftmost);
  Page lastInner = image.ReadPage(kKey, root.items.back().child);
  std::string inFirstLeaf = image.ReadPage(kKey, firstInner.leftmost).items[3].key;
  std::string inLastLeaf = image.ReadPage(kKey, lastInner.items.back().child).items[3].key;

  Open();
  EXPECT_EQ(ReadsOfLocate(inFirstLeaf), std::make_pair(int64_t(3), int64_t(3 * kPage)));
  EXPECT_EQ(ReadsOfLocate(inFirstLeaf), std::make_pair(int64_t(0), int64_t(0)));
  EXPECT_EQ(ReadsOfLocate(inLastLeaf), std::make_pair(int64_t(2), int64_t(2 * kPage)));
  EXPECT_EQ(ReadsOfLocate(inFirstLeaf), std::make_pair(int64_t(0), int64_t(0)));
}

}  // namespace
}  // namespace btree_test
