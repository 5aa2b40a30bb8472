// The expanded-memory heap: blocks of up to 32768 bytes in expanded memory,
// made addressable by mapping their pages into the page frame on demand.
//
// Set up at program start when an expanded-memory manager with enough free
// pages is present; otherwise EMSHeapActive stays false. Every error goes
// through EMSHeapErrorHook, and without one ends the program after printing
// "EMSHeap: error <n>".
#pragma once

#include <cstdint>

struct EMSPointer {
  uint16_t Low;
  uint16_t High;
};  // both 0: the null pointer

extern bool EMSHeapActive;
void EMSHeapAlloc(EMSPointer& p, uint16_t size);
void EMSHeapRelease(EMSPointer p, uint16_t size);
// The address stays valid until a later map reuses the block's physical
// page or a context restore changes the mapping.
void* EMSHeapMap(EMSPointer p);
uint8_t EMSHeapSaveMap();  // save place 1..8, or 255 after an error
void EMSHeapRestoreMap(uint8_t k);
using EMSFullHook = uint8_t (*)(uint16_t size);  // 0 report error 121, 1 give up, 2 search again
using EMSErrorHook = bool (*)(uint16_t error);   // true: end the program
extern EMSFullHook EMSHeapFullHook;              // nullptr: answer 1
extern EMSErrorHook EMSHeapErrorHook;            // nullptr: every error ends the program
