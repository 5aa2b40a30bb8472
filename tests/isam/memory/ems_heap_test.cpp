// The expanded-memory heap over the emulated manager.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "isam/memory/ems_heap_internal.h"
#include "platform/ems.h"

namespace {

// The last code the heap reported, or 0 if none since SetUpHeap. It isn't cleared between calls,
// so a test that checks several errors in a row needs differing codes.
uint16_t gLastError = 0;
bool RecordError(uint16_t error) {
  gLastError = error;
  return false;
}

// Each test starts with 44 free pages, the smallest number that gives an active heap: one data
// page in each of the eight slots. Tests that need more call SetUpHeap again.
class EmsHeapTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpHeap(44); }
  // The hooks are globals that outlive the fixture, so they are cleared here; SetUpHeap resets
  // only the error hook.
  void TearDown() override {
    EMSHeapShutDown();
    platform::EmsConfigure(-1);
    EMSHeapErrorHook = nullptr;
    EMSHeapFullHook = nullptr;
  }
  void SetUpHeap(int32_t freePages) {
    EMSHeapShutDown();
    platform::EmsConfigure(freePages);
    EMSHeapSetUp();
    EMSHeapErrorHook = RecordError;
    gLastError = 0;
  }
  static EMSPointer Alloc(uint16_t size) {
    EMSPointer p{0, 0};
    EMSHeapAlloc(p, size);
    return p;
  }
  static bool IsNull(EMSPointer p) { return p.Low == 0 && p.High == 0; }
};

TEST_F(EmsHeapTest, SetUpLimits) {
  // 32 pages stay free and slots -1 and 0 take 4, so the data slots share the free pages less 36:
  // 44 gives 8, one per slot, and 2076 gives 2040, or 255 per slot. One page fewer or more than
  // these bounds leaves the heap inactive.
  struct Case {
    int32_t freePages;
    bool active;
  } cases[] = {{-1, false}, {43, false}, {44, true}, {2076, true}, {2077, false}};
  for (const Case& c : cases) {
    SetUpHeap(c.freePages);
    EXPECT_EQ(EMSHeapActive, c.active) << c.freePages;
    if (!c.active) continue;
    uint16_t left = 1;
    platform::EmsGetUnallocatedPages(left);
    EXPECT_EQ(left, 32) << c.freePages;  // all but 32 pages taken
  }
}

TEST_F(EmsHeapTest, SlotSizesAndExtentTable) {
  SetUpHeap(20 + 36);
  std::vector<int> pages;
  for (int slot = 1; slot <= 8; ++slot) pages.push_back(EMSHeapSlotPages(slot));
  // The 20 data pages don't divide evenly by eight: each slot gets two, and the four left over go
  // to the last four slots.
  EXPECT_EQ(pages, (std::vector<int>{2, 2, 2, 2, 3, 3, 3, 3}));
  EXPECT_EQ(EMSHeapSlotPages(-1), 1);
  EXPECT_EQ(EMSHeapSlotPages(0), 3);
  std::vector<EMSExtent> table = EMSHeapExtents();
  ASSERT_EQ(table.size(), 20u);
  EXPECT_EQ(table[0].slot, 1);
  EXPECT_EQ(table[1].slot, 1);
  EXPECT_EQ(table[1].page, 1);
  EXPECT_EQ(table[2].slot, 2);
  for (const EMSExtent& e : table) {
    EXPECT_EQ(e.firstUnit, 0);
    // The length is stored less 1, so 255 means a wholly free page of 256 units of 64 bytes.
    EXPECT_EQ(e.lengthLess1, 255);
  }
  EXPECT_EQ(EMSHeapLruByte(), 0x1B);
}

TEST_F(EmsHeapTest, PageBuffersFillAPageFromItsEnd) {
  // 2436 bytes round up to 39 units of 64 bytes, and 256 - 39 = 217, or 0xD9. Low holds the slot;
  // High holds the page in its upper byte and the first unit in its lower one.
  EMSPointer first = Alloc(2436);
  EXPECT_EQ(first.Low, 1);
  EXPECT_EQ(first.High, 0x00D9);  // units 217 to 255 of slot 1's page 0
  std::vector<EMSPointer> blocks{first};
  for (int i = 0; i < 5; ++i) blocks.push_back(Alloc(2436));
  EXPECT_EQ(blocks[5].High, 217 - 5 * 39);
  EXPECT_EQ(EMSHeapExtents()[0].lengthLess1, 22 - 1);  // 22 units left
  EMSPointer seventh = Alloc(2436);                    // 22 units are too few: the next entry
  EXPECT_EQ(seventh.Low, 2);
  EXPECT_EQ(seventh.High, 0x00D9);
}

TEST_F(EmsHeapTest, FreeingInAnyOrderMergesThePage) {
  // Between them the orders free a block next to free space on one side, on both sides and on
  // neither, so that each kind of merge occurs.
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {2, 0, 4, 1, 5, 3}, {1, 3, 5, 0, 2, 4}};
  for (const auto& order : orders) {
    SetUpHeap(44);
    std::vector<EMSPointer> blocks;
    for (int i = 0; i < 6; ++i) blocks.push_back(Alloc(2436));
    for (int i : order) EMSHeapRelease(blocks[i], 2436);
    std::vector<EMSExtent> table = EMSHeapExtents();
    // One entry per page again: no fragment of the split page is left in the table.
    ASSERT_EQ(table.size(), 8u);
    int wholeSlot1 = 0;
    for (const EMSExtent& e : table) {
      if (e.slot == 1) wholeSlot1 += e.firstUnit == 0 && e.lengthLess1 == 255;
    }
    EXPECT_EQ(wholeSlot1, 1);
    EXPECT_EQ(gLastError, 0);
  }
}

TEST_F(EmsHeapTest, SizesAndTwoPageBlocks) {
  EMSPointer one = Alloc(1);
  EXPECT_EQ(one.High & 0xFF, 255);  // one unit, at the end of the page
  EMSPointer page = Alloc(16384);
  // Slot 1's only page has 255 units left after the first block, one too few, so the whole page
  // comes from slot 2.
  EXPECT_EQ(page.Low, 2);
  EXPECT_EQ(page.High & 0xFF, 0);
  // One byte more than a page, hence 257 units.
  EMSPointer two = Alloc(16385);
  EXPECT_NE(two.Low >> 8, 0);  // two-page form
  uint8_t* frame = nullptr;
  platform::EmsGetPageFrame(frame);
  auto* at = static_cast<uint8_t*>(EMSHeapMap(two));
  ASSERT_NE(at, nullptr);
  EXPECT_EQ((at - frame) % 32768, 0);  // an even physical page
  std::memset(at, 0x77, 16385);
  EMSHeapRelease(two, 16385);
  EXPECT_EQ(gLastError, 0);
  EXPECT_TRUE(IsNull(Alloc(0)));
  // One byte more than two pages, the largest block.
  EXPECT_TRUE(IsNull(Alloc(32769)));
  EXPECT_EQ(gLastError, 120);
}

// The size passed to a release must fit the pointer's form: 131 is a one-page pointer with a
// two-page size, 132 the reverse.
TEST_F(EmsHeapTest, ReleaseErrors) {
  EMSPointer one = Alloc(100);
  EMSPointer two = Alloc(20000);
  EMSHeapRelease(EMSPointer{0, 0}, 100);
  EXPECT_EQ(gLastError, 130);
  EMSHeapRelease(one, 20000);
  EXPECT_EQ(gLastError, 131);
  EMSHeapRelease(two, 100);
  EXPECT_EQ(gLastError, 132);
  EMSHeapShutDown();
  EMSHeapRelease(one, 100);
  EXPECT_EQ(gLastError, 50);
}

TEST_F(EmsHeapTest, MappingEvictsTheLeastRecentlyUsedPage) {
  std::vector<EMSPointer> blocks;
  for (int i = 0; i < 5; ++i) blocks.push_back(Alloc(16384));  // five pages
  for (int i = 0; i < 5; ++i) {
    auto* at = static_cast<uint8_t*>(EMSHeapMap(blocks[i]));
    ASSERT_NE(at, nullptr);
    std::memset(at, 0x10 + i, 16384);
  }
  // The page number in the upper byte and the slot in the lower, the form EMSHeapPhysicalPageId
  // returns.
  uint16_t firstId = static_cast<uint16_t>((blocks[0].High >> 8) << 8 | blocks[0].Low);
  // The frame has four physical pages, so mapping the fifth block pushed out the first, the one
  // unused for longest.
  for (uint8_t p = 0; p < 4; ++p) EXPECT_NE(EMSHeapPhysicalPageId(p), firstId);
  for (int i = 0; i < 5; ++i) {  // every page kept its bytes while away
    auto* at = static_cast<uint8_t*>(EMSHeapMap(blocks[i]));
    EXPECT_EQ(at[0], 0x10 + i);
    EXPECT_EQ(at[16383], 0x10 + i);
  }
}

TEST_F(EmsHeapTest, SaveAndRestoreContexts) {
  EMSPointer a = Alloc(100);
  auto* at = static_cast<uint8_t*>(EMSHeapMap(a));
  at[0] = 42;
  uint8_t k = EMSHeapSaveMap();
  EXPECT_EQ(k, 1);
  // Five whole pages are more than the frame holds, so the page of a is no longer mapped when the
  // context is restored.
  for (int i = 0; i < 5; ++i) EMSHeapMap(Alloc(16384));
  EMSHeapRestoreMap(k);
  EXPECT_EQ(at[0], 42);  // the same address shows the block again
  std::vector<uint8_t> places;
  // The restore gave place 1 back, so all eight can be taken again; the ninth save gets 255.
  for (int i = 0; i < 8; ++i) places.push_back(EMSHeapSaveMap());
  EXPECT_EQ(places, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(EMSHeapSaveMap(), 255);
  EXPECT_EQ(gLastError, 111);
}

}  // namespace

namespace {

TEST_F(EmsHeapTest, TwoPageBlocksMapIntoAnEvenPair) {
  SetUpHeap(60);  // three pages per data slot
  EMSPointer two = Alloc(20000);
  EMSPointer small = Alloc(100);  // shares the two-page block's second page
  uint8_t* frame = nullptr;
  platform::EmsGetPageFrame(frame);
  auto* s = static_cast<uint8_t*>(EMSHeapMap(small));
  ASSERT_NE(s, nullptr);
  *s = 9;
  auto* at = static_cast<uint8_t*>(EMSHeapMap(two));  // only the second page was mapped
  ASSERT_NE(at, nullptr);
  EXPECT_EQ((at - frame) % 32768, 0);
  at[0] = 1;
  // Offset 19999 lies in the block's second page, which begins at 16384, so both pages are
  // checked.
  at[19999] = 2;
  for (int i = 0; i < 4; ++i) EMSHeapMap(Alloc(16384));  // push both pages out
  at = static_cast<uint8_t*>(EMSHeapMap(two));
  EXPECT_EQ(at[0], 1);
  EXPECT_EQ(at[19999], 2);
  EXPECT_EQ(*static_cast<uint8_t*>(EMSHeapMap(small)), 9);
  EXPECT_EQ(gLastError, 0);
}

TEST_F(EmsHeapTest, AFailedMappingReports145) {
  EMSPointer p = Alloc(100);
  // Armed after the allocation, so that the failure falls on the mapping under test.
  platform::EmsFailMapAfter(0);
  EXPECT_EQ(EMSHeapMap(p), nullptr);
  EXPECT_EQ(gLastError, 145);
}

TEST_F(EmsHeapTest, FullHeap) {
  std::vector<EMSPointer> pages;
  // Takes all eight data pages, so that even a one-unit request finds no room.
  for (int i = 0; i < 8; ++i) pages.push_back(Alloc(16384));
  EXPECT_TRUE(IsNull(Alloc(64)));  // no hook: give up quietly
  EXPECT_EQ(gLastError, 0);
  // A hook that returns 0 declines to help, and the allocation then fails with 121 instead of
  // quietly.
  EMSHeapFullHook = [](uint16_t) -> uint8_t { return 0; };
  EXPECT_TRUE(IsNull(Alloc(64)));
  EXPECT_EQ(gLastError, 121);
  // Static, because a lambda without captures can't reach an ordinary local variable.
  static EMSPointer spare;
  spare = pages[3];
  EMSHeapFullHook = [](uint16_t) -> uint8_t {
    EMSHeapRelease(spare, 16384);  // room made while the table window is mapped
    // Returning 2 makes the allocation try again, and it now finds the page just released.
    return 2;
  };
  EMSPointer again = Alloc(64);
  EXPECT_EQ(again.Low, spare.Low);
  EXPECT_EQ(gLastError, 121);  // unchanged
}

}  // namespace
