// The heap's set-up, release and inner state, for the engine's start and
// for tests. Not part of the engine's public interface.
#pragma once

#include <cstdint>
#include <vector>

#include "isam/ems_heap.h"

// Sets the heap up over the expanded-memory manager, or leaves it inactive.
void EMSHeapSetUp();
// Gives every handle back and leaves the heap inactive.
void EMSHeapShutDown();

struct EMSExtent {
  uint8_t firstUnit;
  uint8_t page;
  uint8_t lengthLess1;
  uint8_t slot;
};
// The extent table's entries in use, read through the table window.
std::vector<EMSExtent> EMSHeapExtents();
uint8_t EMSHeapSlotPages(int slot);  // slot -1..8
uint8_t EMSHeapLruByte();
uint16_t EMSHeapPhysicalPageId(uint8_t physicalPage);
