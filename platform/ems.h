// The emulated expanded-memory manager: 16 KB logical pages owned by
// handles, made visible through a frame of four physical pages.
//
// The manager is present only when HALB_EMS_PAGES gives its number of free
// pages. Every call returns 0 on success or the manager's error code
// (80h and above), as the expanded-memory functions 41h to 48h do.
// Pages are copied in and out of the frame on mapping, so a page's bytes
// are only reachable through the frame while it is mapped.
#pragma once

#include <cstdint>

namespace platform {

constexpr uint32_t kEmsPageSize = 16384;
constexpr uint8_t kEmsFramePages = 4;
constexpr uint8_t kEmsVersion = 0x40;  // BCD 4.0

using EmsHandle = uint16_t;

enum EmsStatus : uint8_t {
  kEmsOk = 0,
  kEmsSoftwareFault = 0x80,
  kEmsBadHandle = 0x83,
  kEmsNoFreeHandles = 0x85,
  kEmsContextSaved = 0x86,
  kEmsNotEnoughPages = 0x87,
  kEmsNotEnoughFreePages = 0x88,
  kEmsZeroPages = 0x89,
  kEmsBadLogicalPage = 0x8A,
  kEmsBadPhysicalPage = 0x8B,
  kEmsAlreadySaved = 0x8D,
  kEmsNothingSaved = 0x8E,
};

// True when a manager is installed.
bool EmsPresent();
uint8_t EmsGetVersion(uint8_t& bcdVersion);                                        // 46h
uint8_t EmsGetPageFrame(uint8_t*& frame);                                          // 41h
uint8_t EmsGetUnallocatedPages(uint16_t& pages);                                   // 42h
uint8_t EmsAllocatePages(uint16_t pages, EmsHandle& handle);                       // 43h
uint8_t EmsMapPage(EmsHandle handle, uint8_t physicalPage, uint16_t logicalPage);  // 44h
uint8_t EmsDeallocatePages(EmsHandle handle);                                      // 45h
uint8_t EmsSaveMapping(EmsHandle handle);                                          // 47h
uint8_t EmsRestoreMapping(EmsHandle handle);                                       // 48h

// Replaces the manager by a fresh one with `freePages` pages, every handle
// gone; negative: no manager. For tests.
void EmsConfigure(int32_t freePages);
// Makes the `n`-th call from now of a mapping function (44h) fail. For tests.
void EmsFailMapAfter(int32_t n);

}  // namespace platform
