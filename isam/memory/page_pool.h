// The page buffer pool: every index page of every open fileblock passes
// through one ring of buffers, least recently used first out.
//
// Ring: the head is the least recently used buffer; head->next is the most
// recently used, and walking the next links from there visits the buffers
// from most to least recently used, ending at the head.
//
// A buffer's address stays good only until a few other pages are fetched
// (the pool holds at least 8 buffers, and at most the four most recently
// mapped expanded-memory pages are addressable at once): fetch a page
// again after any step that may fetch others.
#pragma once

#include <cstdint>

#include "isam/ems_heap.h"
#include "isam/fileblock/fileblock.h"

namespace isam {

// Room for the largest page (2424 bytes), 8 bytes of journal scratch and
// the buffer's node number in its last four bytes.
constexpr uint32_t kPageBufferSize = 2436;
constexpr uint32_t kNodeRefOffset = kPageBufferSize - 4;
constexpr uint16_t kMinBuffers = 8;

struct PageNode {
  PageNode* next = nullptr;  // less recently used
  PageNode* prev = nullptr;  // more recently used
  FileBlock owner = nullptr;
  int32_t page = 0;
  uint8_t* memory = nullptr;  // normal memory
  EMSPointer ems{0, 0};       // expanded memory
  uint16_t key = 0;
  bool dirty = false;
  bool inEms = false;
  bool journaled = false;
};

struct PoolCounts {
  uint16_t ems = 0;
  uint16_t normal = 0;
};

// Fills the pool: expanded-memory buffers first (up to emsLimit), then
// normal memory, leaving reserveBytes free. False (10000 set, pool empty)
// below 8 buffers.
bool BuildPool(int32_t reserveBytes, bool minimal, uint16_t emsLimit, PoolCounts& counts);
void FreePool();
bool PoolHasEms();

// The buffer's address now; switches to the engine's mapping first.
uint8_t* BufferAddress(PageNode* node);
PageNode* NodeOf(const uint8_t* buffer);

// The page, read, unpacked and checked against its key (PageFitsKey) when
// not buffered, so that a buffered page is checked once however often it
// is fetched; nullptr with the error set.
uint8_t* FetchPage(FileBlock fb, uint16_t key, int32_t page);
// A buffer for a newly allocated page of key k; its content is whatever
// the buffer held, for the caller to fill.
uint8_t* NewPage(FileBlock fb, uint16_t key, int32_t& page);
void MarkDirty(uint8_t* buffer);
// Gives the buffer's page back to its key's free chain and frees the buffer.
bool FreePage(uint8_t* buffer);
bool WritePage(PageNode* node, bool keepPacked);
// Writes every dirty buffer of the fileblock; detach also frees them.
bool WriteFileBlockPages(FileBlock fb, bool detach);
// WriteFileBlockPages, then every dirty key header.
bool FlushFileBlock(FileBlock fb, bool detach);
// Frees the buffers of the fileblock (or of one key) without writing.
void DropFileBlock(FileBlock fb);
void DropKey(FileBlock fb, uint16_t key);
void ClearJournaled();
void MoveFreeBuffersToOldEnd();

// Mapping contexts while buffers lie in expanded memory: the caller's is
// saved at an operation's first buffer access, and put back at its end.
void SaveCallerMapping();
void EnterEngineMapping();
void LeaveEngineMapping();

// For tests: the ring from most to least recently used.
PageNode* PoolHead();
uint32_t PoolCount();

}  // namespace isam
