#include "isam/memory/page_pool.h"

#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "isam/dos/byte_order.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/allocation.h"
#include "isam/fileblock/data_file.h"
#include "isam/fileblock/index_page.h"
#include "platform/process.h"

namespace isam {
namespace {

constexpr int32_t kNodeSize = 25;  // a control node of the original layout
constexpr uint32_t kUnlimited = 65535;

PageNode* gHead = nullptr;
// By number, the number kept in each buffer. Never destroyed: the engine's
// exit step closes open fileblocks from the exit-handler chain, which the C
// library runs after the destructors of globals constructed after it.
std::vector<PageNode*>& gNodes = *new std::vector<PageNode*>;
bool gHasEms = false;

// Which buffer holds a page: the ring keeps the order of use, this index
// finds a page without walking the ring, so a fetch costs the same with 8
// buffers as with 65535. Holds exactly the nodes that have an owner.
struct PageId {
  FileBlock owner;
  uint16_t key;
  int32_t page;
  bool operator==(const PageId&) const = default;
};
struct PageIdHash {
  size_t operator()(const PageId& id) const {
    size_t h = std::hash<const void*>()(id.owner);
    h ^= (static_cast<size_t>(id.key) << 32) ^ static_cast<uint32_t>(id.page);
    return h * 0x9E3779B97F4A7C15ull;
  }
};
using PageIndex = std::unordered_map<PageId, PageNode*, PageIdHash>;
PageIndex& gIndex = *new PageIndex;

constexpr int32_t Round8(int32_t x) {
  return (x + 7) / 8 * 8;
}

void StoreNodeRef(uint8_t* buffer, uint32_t number) {
  PutInt32(buffer + kNodeRefOffset, static_cast<int32_t>(number));
}

// Links a new node in as the second least recently used buffer.
void LinkNode(PageNode* node) {
  if (gHead == nullptr) {
    node->next = node->prev = node;
    gHead = node;
    return;
  }
  node->next = gHead;
  node->prev = gHead->prev;
  gHead->prev->next = node;
  gHead->prev = node;
}

bool AddNode(PageNode* node) {
  try {
    gNodes.push_back(node);
  } catch (const std::bad_alloc&) {
    return false;
  }
  LinkNode(node);
  return true;
}

void Promote(PageNode* node) {
  if (gHead->next == node) return;
  if (node == gHead) {
    gHead = gHead->prev;
    return;
  }
  node->prev->next = node->next;
  node->next->prev = node->prev;
  node->prev = gHead;
  node->next = gHead->next;
  gHead->next->prev = node;
  gHead->next = node;
}

// Gives the node a page to hold, in place of the one it held.
void Assign(PageNode* node, FileBlock fb, uint16_t key, int32_t page) {
  const PageId id{fb, key, page};
  // The index entry moves to the new page without a new allocation.
  auto entry = node->owner != nullptr ? gIndex.extract(PageId{node->owner, node->key, node->page})
                                      : PageIndex::node_type{};
  if (entry) {
    entry.key() = id;
    gIndex.insert(std::move(entry));
  } else {
    gIndex[id] = node;
  }
  node->owner = fb;
  node->key = key;
  node->page = page;
}

// Makes the node the least recently used one.
void MakeOldest(PageNode* node) {
  Promote(node);
  gHead = node;
}

void Detach(PageNode* node) {
  if (node->owner != nullptr) gIndex.erase(PageId{node->owner, node->key, node->page});
  node->owner = nullptr;
  node->dirty = false;
  node->journaled = false;
}

// Normal memory the pool has not yet taken, as the platform reports it.
struct MemoryLeft {
  int64_t taken = 0;
  int64_t Free() const { return platform::MemAvail() - taken; }
  int64_t Largest() const {
    int64_t largest = platform::MaxAvail();
    return largest < Free() ? largest : Free();
  }
};

void TakeEmsBuffers(int32_t reserve, uint16_t limit, MemoryLeft& mem, PoolCounts& counts) {
  EMSFullHook saved = EMSHeapFullHook;
  EMSHeapFullHook = nullptr;
  while (mem.Free() > Round8(kNodeSize) + reserve && mem.Largest() >= kNodeSize &&
         counts.ems < limit) {
    EMSPointer p{0, 0};
    EMSHeapAlloc(p, kPageBufferSize);
    if (p.Low == 0 && p.High == 0) break;
    auto* node = new (std::nothrow) PageNode();
    if (node == nullptr || !AddNode(node)) {
      delete node;
      EMSHeapRelease(p, kPageBufferSize);
      break;
    }
    node->ems = p;
    node->inEms = true;
    gHasEms = true;
    mem.taken += Round8(kNodeSize);
    auto* buffer = static_cast<uint8_t*>(EMSHeapMap(p));
    if (buffer != nullptr) {
      std::memset(buffer, 0, kPageBufferSize);
      StoreNodeRef(buffer, static_cast<uint32_t>(gNodes.size() - 1));
    }
    ++counts.ems;
  }
  EMSHeapFullHook = saved;
}

void TakeNormalBuffers(int32_t reserve, bool minimal, MemoryLeft& mem, PoolCounts& counts) {
  uint32_t limit = minimal ? kMinBuffers : kUnlimited;
  int32_t need = Round8(kPageBufferSize) + Round8(kNodeSize);
  while (mem.Free() >= need + reserve && mem.Largest() >= kPageBufferSize &&
         uint32_t{counts.ems} + counts.normal < limit) {
    auto* buffer = new (std::nothrow) uint8_t[kPageBufferSize]();
    auto* node = buffer != nullptr ? new (std::nothrow) PageNode() : nullptr;
    if (node == nullptr || !AddNode(node)) {
      delete node;
      delete[] buffer;
      break;
    }
    node->memory = buffer;
    StoreNodeRef(buffer, static_cast<uint32_t>(gNodes.size() - 1));
    mem.taken += need;
    ++counts.normal;
  }
}

bool ReadPage(PageNode* node, FileBlock fb, uint16_t key, int32_t page) {
  const IsamFileDesc& d = fb->desc[key];
  if (page < 1 || page > d.allocated) {
    Fail(kErrMustRebuild);  // a page number outside the key's pages
    return false;
  }
  uint8_t* buffer = BufferAddress(node);
  if (buffer == nullptr) return false;
  if (!FileReadAt(fb->index, PagePosition(fb, key, page), buffer,
                  static_cast<uint32_t>(d.length)) ||
      !UnpackItems(buffer, d.keyLength) || !PageFitsKey(buffer, d)) {
    Detach(node);
    return false;
  }
  Assign(node, fb, key, page);
  node->dirty = false;
  node->journaled = false;
  return true;
}

// Frees the least recently used buffer for a new page, writing it first.
PageNode* TakeOldest() {
  PageNode* node = gHead;
  if (node->owner != nullptr && node->dirty && !WritePage(node, true)) return nullptr;
  return node;
}

// The DIA file holds the before-image of a journaled page: it reaches the
// disk before the page it protects is overwritten.
bool CommitJournalFirst(PageNode* node) {
  FileBlock fb = node->owner;
  if (!fb->journaled || SharedOnNetwork(fb) || !node->journaled) return true;
  bool reopened = false;
  if (!FileCommit(fb->dia, false, reopened)) return false;
  if (reopened) {
    uint32_t size = 0;
    if (!FileSize(fb->dia, size)) return false;
  }
  ClearJournaled();
  return true;
}

}  // namespace

bool BuildPool(int32_t reserveBytes, bool minimal, uint16_t emsLimit, PoolCounts& counts) {
  counts = PoolCounts{};
  gHead = nullptr;
  gNodes.clear();
  gIndex.clear();
  gHasEms = false;
  MemoryLeft mem;
  if (emsLimit > 0) TakeEmsBuffers(reserveBytes, emsLimit, mem, counts);
  TakeNormalBuffers(reserveBytes, minimal, mem, counts);
  if (uint32_t{counts.ems} + counts.normal < kMinBuffers) {
    FreePool();
    Fail(kErrTooFewBuffers);
    return false;
  }
  return true;
}

void FreePool() {
  for (PageNode* node : gNodes) {
    if (node->inEms) {
      EMSHeapRelease(node->ems, kPageBufferSize);
    } else {
      delete[] node->memory;
    }
    delete node;
  }
  gNodes.clear();
  gNodes.shrink_to_fit();
  gIndex.clear();
  gHead = nullptr;
  gHasEms = false;
}

bool PoolHasEms() {
  return gHasEms;
}

uint8_t* BufferAddress(PageNode* node) {
  if (!node->inEms) return node->memory;
  EnterEngineMapping();
  return static_cast<uint8_t*>(EMSHeapMap(node->ems));
}

PageNode* NodeOf(const uint8_t* buffer) {
  auto number = static_cast<uint32_t>(GetInt32(buffer + kNodeRefOffset));
  return number < gNodes.size() ? gNodes[number] : nullptr;
}

uint8_t* FetchPage(FileBlock fb, uint16_t key, int32_t page) {
  auto hit = gIndex.find(PageId{fb, key, page});
  if (hit != gIndex.end()) {
    Promote(hit->second);
    return BufferAddress(hit->second);
  }
  PageNode* node = TakeOldest();
  if (node == nullptr) return nullptr;
  if (!ReadPage(node, fb, key, page)) return nullptr;
  Promote(node);
  return BufferAddress(node);
}

uint8_t* NewPage(FileBlock fb, uint16_t key, int32_t& page) {
  ResetStatus();
  PageNode* node = TakeOldest();
  if (node == nullptr) return nullptr;
  if (!AllocateNumber(fb, key, page)) return nullptr;
  Assign(node, fb, key, page);
  node->dirty = false;
  node->journaled = false;
  Promote(node);
  return BufferAddress(node);
}

void MarkDirty(uint8_t* buffer) {
  PageNode* node = NodeOf(buffer);
  if (node != nullptr) node->dirty = true;
}

bool FreePage(uint8_t* buffer) {
  PageNode* node = NodeOf(buffer);
  if (node == nullptr || node->owner == nullptr) return true;
  // The free-chain link overwrites the page's first bytes on disk.
  if (!CommitJournalFirst(node)) return false;
  if (!ReleaseNumber(node->owner, node->key, node->page)) return false;
  Detach(node);
  node->page = 0;
  // Free buffers go to the old end; the order among free buffers carries
  // nothing, so moving this one alone is enough.
  MakeOldest(node);
  return true;
}

bool WritePage(PageNode* node, bool keepPacked) {
  if (!CommitJournalFirst(node)) return false;
  FileBlock fb = node->owner;
  if (!CommitMarkerFirst(fb)) return false;
  const IsamFileDesc& d = fb->desc[node->key];
  uint8_t* buffer = BufferAddress(node);
  if (buffer == nullptr) return false;
  node->dirty = false;
  uint16_t n = ItemCount(buffer);
  if (n > kMaxItems) n = kMaxItems;
  PackItems(buffer, d.keyLength);
  bool ok = FileWriteAt(fb->index, PagePosition(fb, node->key, node->page), buffer,
                        PackedPageSize(n, d.keyLength));
  if (!ok) node->dirty = true;  // still differs from the disk
  if (!keepPacked || !ok) UnpackItems(buffer, d.keyLength);
  return ok;
}

bool WriteFileBlockPages(FileBlock fb, bool detach) {
  bool ok = true;
  for (PageNode* node : gNodes) {
    if (node->owner != fb) continue;
    if (node->dirty && !WritePage(node, detach)) {
      ok = false;
      break;
    }
    if (detach) Detach(node);
  }
  if (detach) MoveFreeBuffersToOldEnd();
  return ok;
}

bool FlushFileBlock(FileBlock fb, bool detach) {
  return WriteFileBlockPages(fb, detach) && WriteKeyHeaders(fb);
}

void DropFileBlock(FileBlock fb) {
  for (PageNode* node : gNodes) {
    if (node->owner == fb) Detach(node);
  }
}

void DropKey(FileBlock fb, uint16_t key) {
  for (PageNode* node : gNodes) {
    if (node->owner == fb && node->key == key) Detach(node);
  }
}

void ClearJournaled() {
  for (PageNode* node : gNodes) node->journaled = false;
}

void MoveFreeBuffersToOldEnd() {
  if (gHead == nullptr) return;
  std::vector<PageNode*> order;
  order.reserve(gNodes.size());
  PageNode* node = gHead;
  do {
    order.push_back(node);
    node = node->prev;
  } while (node != gHead);
  for (PageNode* n : order) {
    if (n->owner != nullptr) Promote(n);
  }
}

namespace {
uint8_t gCallerSave = 0;  // save place of the caller's mapping, 0 while it is in force
uint8_t gEngineSave = 0;  // save place of the engine's mapping while it is not
constexpr uint8_t kSaveFailed = 255;
}  // namespace

void SaveCallerMapping() {
  if (gCallerSave != 0) return;
  uint8_t k = EMSHeapSaveMap();
  gCallerSave = k == kSaveFailed ? 0 : k;
}

void EnterEngineMapping() {
  if (!gHasEms || gCallerSave != 0) return;
  SaveCallerMapping();
  if (gEngineSave != 0) {
    EMSHeapRestoreMap(gEngineSave);
    gEngineSave = 0;
  }
}

void LeaveEngineMapping() {
  if (gCallerSave == 0) return;
  if (gHasEms && gEngineSave == 0) {
    uint8_t k = EMSHeapSaveMap();
    gEngineSave = k == kSaveFailed ? 0 : k;
  }
  EMSHeapRestoreMap(gCallerSave);
  gCallerSave = 0;
}

PageNode* PoolHead() {
  return gHead;
}
uint32_t PoolCount() {
  return static_cast<uint32_t>(gNodes.size());
}

}  // namespace isam
