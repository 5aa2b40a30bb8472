// The expanded-memory heap. Free space is a first-fit table of extents,
// each inside one 16 KB page, kept in expanded memory itself (the table
// window); blocks are addressed by EMSPointer and mapped on demand into the
// four-page frame, least recently used physical page first.
//
// Invariants between two calls:
// 1. The program's mapping is in force; the table window's mapping is
//    saved under slot 0.
// 2. No two extents overlap, and no extent crosses a page boundary.
// 3. gPhysical names what the heap itself last mapped into each frame page.
#include <cstring>
#include <string>

#include "isam/memory/ems_heap_internal.h"
#include "platform/console.h"
#include "platform/ems.h"
#include "platform/process.h"

// True from a successful set-up until shut-down. Set-up reports no error when it fails, so callers
// learn the outcome here.
bool EMSHeapActive = false;
EMSFullHook EMSHeapFullHook = nullptr;
EMSErrorHook EMSHeapErrorHook = nullptr;

namespace {

constexpr uint16_t kUnitsPerPage = 256;
constexpr uint16_t kUnitSize = 64;
constexpr uint16_t kPageBytes = 16384;
constexpr uint16_t kMaxBlock = 32768;
// At 4 bytes an entry, 16383 entries take 65532 bytes and just fit the 65536 bytes of the
// four-page frame.
constexpr uint16_t kMaxExtents = 16383;
constexpr uint8_t kMinVersion = 0x32;
constexpr uint16_t kPagesKeptAside = 36;
constexpr uint16_t kMinDataPages = 8;
// Page counts and page numbers are kept in single bytes, in Slot and in the extent entries.
constexpr uint16_t kMaxSlotPages = 255;
constexpr int kDataSlots = 8;
// Two bits per physical page, most recent in the lowest bits: 0x1B reads 3, 2, 1, 0, so page 0 is
// the first to be reused.
constexpr uint8_t kInitialLru = 0x1B;
constexpr uint8_t kNoSavePlace = 255;

enum HeapError : uint16_t {
  kErrInactive = 50,
  kErrMapInHook = 60,
  kErrEnterSave = 100,
  kErrEnterRestore = 101,
  kErrLeaveSave = 102,
  kErrLeaveRestore = 103,
  kErrSaveFailed = 110,
  kErrNoSavePlace = 111,
  kErrRestoreFailed = 112,
  kErrTooLarge = 120,
  kErrFull = 121,
  kErrReleaseNull = 130,
  kErrNotTwoPage = 131,
  kErrNotOnePage = 132,
  kErrMapBefore = 140,
  kErrMapIntoEven = 141,
  kErrMapAfterEven = 142,
  kErrMapPairFirst = 143,
  kErrMapPairSecond = 144,
  kErrMapOnePage = 145,
  kErrNotAdjacent = 200,
  kErrOddFirst = 201,
};

// One handle of the memory manager with its pages. The manager keeps one saved mapping per handle,
// and `saved` tracks whether it is occupied; savedTable and savedLru hold the heap's own view that
// belongs to that mapping.
struct Slot {
  platform::EmsHandle handle = 0;
  uint8_t pages = 0;
  bool taken = false;
  bool saved = false;
  uint16_t savedTable[platform::kEmsFramePages] = {};
  uint8_t savedLru = 0;
};

// Slot -1 saves the program's mapping and slot 0 that of the table window; together they own the
// table's four pages. Slots 1 to 8 own the data pages and double as places for EMSHeapSaveMap.
Slot gSlots[kDataSlots + 2];  // slots -1..8
uint8_t* gFrame = nullptr;
// A page id has the slot in its low byte and the logical page in its high byte. Data slots start
// at 1, so 0 can mean that nothing is known to be mapped.
uint16_t gPhysical[platform::kEmsFramePages] = {};
uint8_t gLru = kInitialLru;
uint16_t gExtentCount = 0;
// While set, the table window stays mapped, so nested calls must neither enter nor leave it.
bool gInFullHook = false;
bool gExitInstalled = false;

Slot& SlotAt(int slot) {
  return gSlots[slot + 1];
}

// Returns only when the error hook answers false; otherwise the program halts. Callers must
// therefore still back out cleanly after calling it.
void EMSHeapError(uint16_t error) {
  if (EMSHeapErrorHook != nullptr && !EMSHeapErrorHook(error)) return;
  platform::WriteLn();
  platform::WriteLn("EMSHeap: error " + std::to_string(error));
  platform::Halt(0);
}

bool SaveUnder(int slot) {
  if (platform::EmsSaveMapping(SlotAt(slot).handle) != platform::kEmsOk) return false;
  SlotAt(slot).saved = true;
  return true;
}

bool RestoreFrom(int slot) {
  if (platform::EmsRestoreMapping(SlotAt(slot).handle) != platform::kEmsOk) return false;
  SlotAt(slot).saved = false;
  return true;
}

// --- the extent table, reachable while the table window is mapped ---

uint8_t* Entry(uint16_t i) {
  // Entries count from 1, leaving 0 free to mean none. The address is good only while the table
  // window is in the frame.
  return gFrame + 4 * (i - 1);
}
uint8_t Units(uint16_t i) {
  return Entry(i)[0];
}
uint8_t PageOf(uint16_t i) {
  return Entry(i)[1];
}
uint16_t LengthOf(uint16_t i) {
  // The length is stored less one, so that a whole page of 256 units fits a byte as 255.
  return static_cast<uint16_t>(Entry(i)[2] + 1);
}
uint8_t SlotOf(uint16_t i) {
  return Entry(i)[3];
}

void SetEntry(uint16_t i, uint8_t first, uint8_t page, uint16_t length, uint8_t slot) {
  uint8_t* e = Entry(i);
  e[0] = first;
  e[1] = page;
  e[2] = static_cast<uint8_t>(length - 1);
  e[3] = slot;
}

// Moves the last entry into the gap, so the table has no order and an index held for the last
// entry is stale afterwards.
void RemoveEntry(uint16_t i) {
  std::memcpy(Entry(i), Entry(gExtentCount), 4);
  std::memset(Entry(gExtentCount), 0, 4);
  --gExtentCount;
}

// False when the table is full: the space is then lost to the heap.
bool AddEntry(uint8_t first, uint8_t page, uint16_t length, uint8_t slot) {
  if (gExtentCount >= kMaxExtents) return false;
  ++gExtentCount;
  SetEntry(gExtentCount, first, page, length, slot);
  return true;
}

// First entry after `after` of at least `units` units; 0 when none.
uint16_t FindExtent(uint16_t units, bool aligned, uint16_t after) {
  // An aligned extent starts at unit 0 of its page, which the second part of a two-page block
  // needs to follow the first without a gap.
  for (uint16_t i = after + 1; i <= gExtentCount; ++i) {
    if (aligned && Units(i) != 0) continue;
    if (LengthOf(i) >= units) return i;
  }
  return 0;
}

// Puts the program's mapping aside under slot -1 and brings in the table window from slot 0. Each
// successful entry needs a LeaveWindow before control returns to the program.
bool EnterWindow() {
  if (gInFullHook) return true;
  if (!SaveUnder(-1)) return EMSHeapError(kErrEnterSave), false;
  if (!RestoreFrom(0)) return EMSHeapError(kErrEnterRestore), false;
  return true;
}

void LeaveWindow() {
  if (gInFullHook) return;
  // Entering used up the mapping saved under slot 0, so it is saved anew before the program's
  // mapping returns; the next entry depends on it.
  if (!SaveUnder(0)) return EMSHeapError(kErrLeaveSave);
  if (!RestoreFrom(-1)) EMSHeapError(kErrLeaveRestore);
}

// --- set-up and release ---

void ReleaseSlots() {
  for (int slot = kDataSlots; slot >= -1; --slot) {
    Slot& s = SlotAt(slot);
    if (!s.taken) continue;
    // The manager refuses to free a handle that still holds a saved mapping, so the restore comes
    // first. Slot -1 is handled last, which puts the program's mapping back after a set-up that
    // failed halfway.
    if (s.saved) platform::EmsRestoreMapping(s.handle);
    platform::EmsDeallocatePages(s.handle);
    s = Slot{};
  }
}

void HeapExit() {
  if (EMSHeapActive) EMSHeapShutDown();
}

bool ManagerReady(uint16_t& freePages) {
  uint8_t version = 0;
  if (!platform::EmsPresent()) return false;
  // The version byte is packed decimal, so 0x32 stands for 3.2 and plain comparison works.
  if (platform::EmsGetVersion(version) != platform::kEmsOk || version < kMinVersion) return false;
  if (platform::EmsGetPageFrame(gFrame) != platform::kEmsOk) return false;
  return platform::EmsGetUnallocatedPages(freePages) == platform::kEmsOk;
}

bool TakeSlot(int slot, uint8_t pages) {
  Slot& s = SlotAt(slot);
  if (platform::EmsAllocatePages(pages, s.handle) != platform::kEmsOk) return false;
  s.pages = pages;
  s.taken = true;
  return true;
}

bool AllocateSlots(uint16_t dataPages) {
  uint16_t q = dataPages / kDataSlots, r = dataPages % kDataSlots;
  if (!TakeSlot(-1, 1) || !TakeSlot(0, 3)) return false;
  for (int slot = 1; slot <= kDataSlots; ++slot) {
    // The last r slots take one page more. For 83 pages q is 10 and r is 3: slots 1 to 5 get 10
    // pages and slots 6 to 8 get 11, together 83.
    uint16_t pages = slot <= kDataSlots - r ? q : q + 1;
    if (!TakeSlot(slot, static_cast<uint8_t>(pages))) return false;
  }
  return true;
}

// Makes the frame one continuous 64 KB table: the single page of slot -1 first, then the three
// pages of slot 0.
bool MapTableWindow() {
  if (platform::EmsMapPage(SlotAt(-1).handle, 0, 0) != platform::kEmsOk) return false;
  for (uint8_t p = 0; p < 3; ++p) {
    if (platform::EmsMapPage(SlotAt(0).handle, p + 1, p) != platform::kEmsOk) return false;
  }
  return true;
}

void FillExtentTable() {
  gExtentCount = 0;
  for (int slot = 1; slot <= kDataSlots; ++slot) {
    for (uint16_t page = 0; page < SlotAt(slot).pages; ++page) {
      // Each data page starts as one free extent of 256 units, which keeps extents within their
      // pages from the outset.
      AddEntry(0, static_cast<uint8_t>(page), kUnitsPerPage, static_cast<uint8_t>(slot));
    }
  }
  uint16_t n = gExtentCount;
  std::memset(Entry(n + 1), 0, 4u * (kMaxExtents - n));
}

bool BuildHeap(uint16_t dataPages) {
  // The program's mapping is saved before the window replaces it. The closing save and restore
  // leave the state EnterWindow expects: window saved under slot 0, program's mapping in force.
  if (!AllocateSlots(dataPages) || !SaveUnder(-1) || !MapTableWindow()) return false;
  FillExtentTable();
  return SaveUnder(0) && RestoreFrom(-1);
}

// --- the LRU order of the four physical pages ---

void MakeMostRecent(uint8_t physical) {
  // Moves one page to the front and shifts those before it back by one. With 0x1B (3, 2, 1, 0),
  // touching page 0 gives 0, 3, 2, 1, packed as 0x6C.
  uint8_t order[4];
  for (int i = 0; i < 4; ++i) order[i] = (gLru >> (2 * i)) & 3;
  int at = 0;
  while (at < 4 && order[at] != physical) ++at;
  if (at == 0 || at == 4) return;
  for (int i = at; i > 0; --i) order[i] = order[i - 1];
  order[0] = physical;
  gLru = static_cast<uint8_t>(order[0] | order[1] << 2 | order[2] << 4 | order[3] << 6);
}

int PhysicalHolding(uint16_t id) {
  for (int p = 0; p < 4; ++p) {
    if (gPhysical[p] == id) return p;
  }
  return -1;
}

// Maps data page `id` into physical page `p`. A page is never recorded in
// two physical pages: the manager keeps only one view of it current.
bool MapInto(uint8_t p, uint16_t id) {
  // Id 0x0503 is logical page 5 of slot 3.
  uint8_t slot = id & 0xFF, logical = id >> 8;
  for (uint16_t& held : gPhysical) {
    if (held == id) held = 0;
  }
  // Forgotten before the call, so that a failed mapping leaves no stale id that a later lookup
  // would trust.
  gPhysical[p] = 0;
  if (platform::EmsMapPage(SlotAt(slot).handle, p, logical) != platform::kEmsOk) return false;
  gPhysical[p] = id;
  return true;
}

void* MapOnePage(EMSPointer ptr) {
  // In a one-page pointer Low is the slot, the high byte of High the logical page and its low byte
  // the first unit. Low 3 with High 0x0510 gives id 0x0503 and byte offset 16 * 64 = 1024.
  uint16_t id = static_cast<uint16_t>((ptr.High >> 8) << 8 | (ptr.Low & 0xFF));
  int p = PhysicalHolding(id);
  if (p >= 0) {
    MakeMostRecent(static_cast<uint8_t>(p));
  } else {
    // The top two bits name the least recently used physical page, the one to give up.
    p = gLru >> 6;
    MakeMostRecent(static_cast<uint8_t>(p));
    if (!MapInto(static_cast<uint8_t>(p), id)) return EMSHeapError(kErrMapOnePage), nullptr;
  }
  return gFrame + p * kPageBytes + (ptr.High & 0xFF) * kUnitSize;
}

// The even physical page of a two-page block, both pages mapped; -1 after
// an error.
int PlaceTwoPages(uint16_t first, uint16_t second) {
  int p1 = PhysicalHolding(first), p2 = PhysicalHolding(second);
  if (p1 >= 0 && p2 >= 0) {
    if (p2 != p1 + 1) return EMSHeapError(kErrNotAdjacent), -1;
    if (p1 % 2 != 0) return EMSHeapError(kErrOddFirst), -1;
    return p1;
  }
  // The second page already sits in the upper half of a pair, so only the first has to be mapped
  // below it.
  if (p2 >= 0 && p2 % 2 != 0) {
    if (!MapInto(static_cast<uint8_t>(p2 - 1), first)) return EMSHeapError(kErrMapBefore), -1;
    return p2 - 1;
  }
  // The second page sits where the first must go. With p2 = 2 the first page replaces it in 2, and
  // the second is mapped again into 3.
  if (p2 >= 0) {
    if (!MapInto(static_cast<uint8_t>(p2), first)) return EMSHeapError(kErrMapIntoEven), -1;
    if (!MapInto(static_cast<uint8_t>(p2 + 1), second)) return EMSHeapError(kErrMapAfterEven), -1;
    return p2;
  }
  // A first page seen in an odd physical page was mapped there as a
  // one-page block before; its successor would fall outside the pair.
  if (p1 >= 0 && p1 % 2 == 0) {
    if (!MapInto(static_cast<uint8_t>(p1 + 1), second)) return EMSHeapError(kErrMapPairSecond), -1;
    return p1;
  }
  // Takes the pair without the most recently used page: if that page is 0 or 1, the block goes to
  // 2 and 3, otherwise to 0 and 1.
  int pair = (gLru & 3) < 2 ? 2 : 0;
  if (!MapInto(static_cast<uint8_t>(pair), first)) return EMSHeapError(kErrMapPairFirst), -1;
  if (!MapInto(static_cast<uint8_t>(pair + 1), second)) return EMSHeapError(kErrMapPairSecond), -1;
  return pair;
}

void* MapTwoPages(EMSPointer ptr) {
  // The low byte of High and the high byte of Low name the first page, the other two bytes the
  // second. Low 0x0102 with High 0x0704 gives ids 0x0401 and 0x0702.
  uint16_t first = static_cast<uint16_t>((ptr.High & 0xFF) << 8 | (ptr.Low >> 8));
  uint16_t second = static_cast<uint16_t>((ptr.High >> 8) << 8 | (ptr.Low & 0xFF));
  int even = PlaceTwoPages(first, second);
  if (even < 0) return nullptr;
  // Both halves are marked, so the next one-page mapping takes its page from the other pair.
  MakeMostRecent(static_cast<uint8_t>(even));
  MakeMostRecent(static_cast<uint8_t>(even + 1));
  return gFrame + even * kPageBytes;
}

// --- allocation ---

struct Found {
  // Indexes into the extent table, 0 for none; they hold only until an entry is removed.
  uint16_t first = 0, second = 0;
};

Found FindBlock(uint16_t size) {
  Found f;
  if (size <= kPageBytes) {
    f.first = FindExtent(size / kUnitSize, false, 0);
    return f;
  }
  // The size must already be rounded to whole units: 20032 bytes need a full page plus 3648 / 64 =
  // 57 units.
  uint16_t rest = (size - kPageBytes) / kUnitSize;
  f.first = FindExtent(kUnitsPerPage, false, 0);
  if (f.first == 0) return f;
  f.second = FindExtent(rest, true, 0);
  // One extent cannot serve both parts, so the search goes on behind the one taken for the first
  // page.
  if (f.second == f.first) f.second = FindExtent(rest, true, f.first);
  // Half a block counts as nothing found, so the caller need only test `first`.
  if (f.second == 0) f.first = 0;
  return f;
}

EMSPointer TakeOnePage(uint16_t i, uint16_t units) {
  uint16_t length = LengthOf(i);
  // Cuts the block from the end of the extent, whose start stays put. Taking 10 units from a full
  // page yields first unit 246 and leaves 246 units, stored as 245.
  uint8_t first = static_cast<uint8_t>(Units(i) + length - units);
  EMSPointer p{SlotOf(i), static_cast<uint16_t>(PageOf(i) << 8 | first)};
  if (length == units) {
    RemoveEntry(i);
  } else {
    Entry(i)[2] = static_cast<uint8_t>(length - units - 1);
  }
  return p;
}

EMSPointer TakeTwoPages(Found f, uint16_t restUnits) {
  EMSPointer p{static_cast<uint16_t>(SlotOf(f.first) << 8 | SlotOf(f.second)),
               static_cast<uint16_t>(PageOf(f.second) << 8 | PageOf(f.first))};
  uint16_t length = LengthOf(f.second);
  bool secondEmpty = length == restUnits;
  if (!secondEmpty) {
    // Here the block takes the front, since it must begin at unit 0. Taking 57 of 256 units leaves
    // an extent from unit 57 with 199 units, stored as 198.
    Entry(f.second)[0] = static_cast<uint8_t>(restUnits);
    Entry(f.second)[2] = static_cast<uint8_t>(length - restUnits - 1);
  }
  // Removing the first entry moves the last one into its place.
  uint16_t second = f.second == gExtentCount ? f.first : f.second;
  RemoveEntry(f.first);
  if (secondEmpty) RemoveEntry(second);
  return p;
}

// Asks the full hook; true when the search is to be repeated.
bool AskFullHook(uint16_t size) {
  // Answer 0 raises kErrFull, 2 repeats the search, and others let the allocation return a null
  // pointer without an error. Having no hook counts as 1.
  uint8_t answer = 1;
  if (EMSHeapFullHook != nullptr) {
    // The hook runs with the table window in the frame. It may release blocks to make room, but
    // EMSHeapMap is refused because it would map over the table.
    gInFullHook = true;
    answer = EMSHeapFullHook(size);
    gInFullHook = false;
  }
  if (answer == 0) EMSHeapError(kErrFull);
  return answer == 2;
}

// --- release ---

uint16_t FindFollowing(uint8_t slot, uint8_t page, uint16_t unit) {
  for (uint16_t i = 1; i <= gExtentCount; ++i) {
    if (SlotOf(i) == slot && PageOf(i) == page && Units(i) == unit) return i;
  }
  return 0;
}

uint16_t FindPreceding(uint8_t slot, uint8_t page, uint16_t unit) {
  for (uint16_t i = 1; i <= gExtentCount; ++i) {
    if (SlotOf(i) == slot && PageOf(i) == page && Units(i) + LengthOf(i) == unit) return i;
  }
  return 0;
}

// Merges the block with free neighbours in its page. Freeing units 10 to 19 between free 0 to 9
// and 20 to 255 first grows the following extent to 10 to 255, then the preceding one to the full
// 256 units, and drops the following.
void ReleaseOnePage(EMSPointer p, uint16_t size) {
  uint8_t slot = static_cast<uint8_t>(p.Low), page = static_cast<uint8_t>(p.High >> 8);
  // Rounds up as the allocation does, so the size first asked for can be passed unchanged.
  uint16_t units = (size + kUnitSize - 1) / kUnitSize;
  uint16_t start = p.High & 0xFF, end = start + units;
  // A block that reaches the page's end has no follower; extents never join across pages.
  uint16_t following = end < kUnitsPerPage ? FindFollowing(slot, page, end) : 0;
  if (following != 0) {
    Entry(following)[0] = static_cast<uint8_t>(start);
    Entry(following)[2] = static_cast<uint8_t>(LengthOf(following) + units - 1);
  }
  uint16_t preceding = start > 0 ? FindPreceding(slot, page, start) : 0;
  if (preceding != 0) {
    // The following extent already holds the block, so it is taken whole.
    uint16_t grow = following != 0 ? LengthOf(following) : units;
    Entry(preceding)[2] = static_cast<uint8_t>(LengthOf(preceding) + grow - 1);
    if (following != 0) RemoveEntry(following);
  }
  if (following == 0 && preceding == 0) {
    AddEntry(static_cast<uint8_t>(start), page, units, slot);
  }
}

}  // namespace

void EMSHeapSetUp() {
  if (EMSHeapActive) return;
  uint16_t freePages = 0;
  if (!ManagerReady(freePages) || freePages < kPagesKeptAside + kMinDataPages) return;
  uint16_t dataPages = freePages - kPagesKeptAside;
  // Rounded up, this is the page count of the largest slot, which must fit a byte.
  if ((dataPages + kDataSlots - 1) / kDataSlots > kMaxSlotPages) return;
  if (!BuildHeap(dataPages)) {
    ReleaseSlots();
    return;
  }
  for (uint16_t& id : gPhysical) id = 0;
  gLru = kInitialLru;
  EMSHeapActive = true;
  // The handler stays installed through shut-down and a new set-up, so it is registered once;
  // HeapExit itself checks whether the heap is active.
  if (!gExitInstalled) {
    gExitInstalled = true;
    platform::InstallExitHandler(HeapExit);
  }
}

// Gives back the expanded memory, so pointers handed out earlier and addresses from EMSHeapMap are
// no longer usable.
void EMSHeapShutDown() {
  ReleaseSlots();
  EMSHeapActive = false;
  gExtentCount = 0;
}

// `p` is cleared first and stays null on a refusal or when no space is found. A size of 0 gives
// null without an error.
void EMSHeapAlloc(EMSPointer& p, uint16_t size) {
  p = EMSPointer{0, 0};
  if (!EMSHeapActive) return EMSHeapError(kErrInactive);
  if (size > kMaxBlock) return EMSHeapError(kErrTooLarge);
  if (size == 0) return;
  // Rounds up to whole units: 20000 bytes become 313 units, or 20032 bytes.
  size = static_cast<uint16_t>((size + kUnitSize - 1) / kUnitSize * kUnitSize);
  if (!EnterWindow()) return;
  Found f = FindBlock(size);
  while (f.first == 0 && AskFullHook(size)) f = FindBlock(size);
  if (f.first != 0) {
    p = size <= kPageBytes ? TakeOnePage(f.first, size / kUnitSize)
                           : TakeTwoPages(f, (size - kPageBytes) / kUnitSize);
  }
  LeaveWindow();
}

// The heap keeps no record of block sizes, so the caller must pass the size it allocated; the size
// also decides whether the pointer is read as one page or two.
void EMSHeapRelease(EMSPointer p, uint16_t size) {
  if (!EMSHeapActive) return EMSHeapError(kErrInactive);
  if (p.Low == 0 && p.High == 0) return EMSHeapError(kErrReleaseNull);
  if (size > kMaxBlock) return EMSHeapError(kErrTooLarge);
  if (size == 0 || !EnterWindow()) return;
  uint16_t error = 0;
  if (size > kPageBytes) {
    if ((p.Low >> 8) == 0) {
      error = kErrNotTwoPage;
    } else if (AddEntry(0, static_cast<uint8_t>(p.High), kUnitsPerPage,
                        static_cast<uint8_t>(p.Low >> 8))) {
      // With the first page back as a full extent, the rest is handled as a one-page block at unit
      // 0: Low 0x0102 and High 0x0704 become 0x0002 and 0x0700.
      p = EMSPointer{static_cast<uint16_t>(p.Low & 0xFF), static_cast<uint16_t>(p.High & 0xFF00)};
      size -= kPageBytes;
    } else {
      size = 0;
    }
  }
  // A non-zero high byte in Low marks a two-page pointer, which does not match a size of one page
  // or less.
  if (error == 0 && size > 0 && (p.Low >> 8) != 0) error = kErrNotOnePage;
  if (error == 0 && size > 0) ReleaseOnePage(p, size);
  LeaveWindow();
  // Reported only after the window is left, so that the error hook normally sees the program's
  // mapping.
  if (error != 0) EMSHeapError(error);
}

// The address holds only while its physical pages keep this block; later calls may map other
// blocks there.
void* EMSHeapMap(EMSPointer p) {
  if (!EMSHeapActive) return EMSHeapError(kErrInactive), nullptr;
  if (gInFullHook) return EMSHeapError(kErrMapInHook), nullptr;
  return (p.Low >> 8) == 0 ? MapOnePage(p) : MapTwoPages(p);
}

uint8_t EMSHeapSaveMap() {
  if (!EMSHeapActive) return EMSHeapError(kErrInactive), kNoSavePlace;
  // Takes the first data slot without a saved mapping, so at most eight mappings can be held at a
  // time.
  for (int k = 1; k <= kDataSlots; ++k) {
    Slot& s = SlotAt(k);
    if (!s.taken || s.saved) continue;
    if (!SaveUnder(k)) return EMSHeapError(kErrSaveFailed), kNoSavePlace;
    std::memcpy(s.savedTable, gPhysical, sizeof gPhysical);
    s.savedLru = gLru;
    return static_cast<uint8_t>(k);
  }
  EMSHeapError(kErrNoSavePlace);
  return kNoSavePlace;
}

void EMSHeapRestoreMap(uint8_t k) {
  if (!EMSHeapActive) return EMSHeapError(kErrInactive);
  if (k < 1 || k > kDataSlots || !RestoreFrom(k)) return EMSHeapError(kErrRestoreFailed);
  // The heap's view must return together with the real mapping, or later lookups would give
  // addresses of the wrong pages. The restore also frees place `k` for another save.
  std::memcpy(gPhysical, SlotAt(k).savedTable, sizeof gPhysical);
  gLru = SlotAt(k).savedLru;
}

std::vector<EMSExtent> EMSHeapExtents() {
  std::vector<EMSExtent> out;
  if (!EMSHeapActive || !EnterWindow()) return out;
  for (uint16_t i = 1; i <= gExtentCount; ++i) {
    // Copied out because the table is unreachable once the window is left. The length goes out as
    // stored, less one: 255 means a whole page.
    out.push_back(EMSExtent{Units(i), PageOf(i), Entry(i)[2], SlotOf(i)});
  }
  LeaveWindow();
  return out;
}

// Accepts slots -1 to 8; the count is 0 for a slot that is not allocated.
uint8_t EMSHeapSlotPages(int slot) {
  return SlotAt(slot).pages;
}
uint8_t EMSHeapLruByte() {
  return gLru;
}
uint16_t EMSHeapPhysicalPageId(uint8_t physicalPage) {
  return gPhysical[physicalPage];
}
