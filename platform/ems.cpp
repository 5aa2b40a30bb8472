/*
 * Emulates expanded memory with ordinary heap memory. A handle owns logical pages, and a program
 * reaches them through the few physical pages of one shared frame. Mapping copies a logical page
 * into the frame and unmapping copies it back, so while a page is mapped the frame holds its
 * current bytes and the stored page may be older. The usual order is allocate, map, work in the
 * frame, deallocate. All calls share one Manager, set up from the environment or by EmsConfigure.
 */
#include "platform/ems.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace platform {
namespace {

// Cannot clash with a real page: a handle has at most 65535 pages, so its highest index is 0xFFFE.
// Callers of EmsMapPage pass the same value to unmap.
constexpr uint16_t kUnmapped = 0xFFFF;
constexpr uint16_t kMaxPages = 0xFFFF;

struct FrameEntry {
  EmsHandle handle = 0;
  uint16_t logical = kUnmapped;
};

struct HandleState {
  std::vector<std::unique_ptr<uint8_t[]>> pages;
  bool saved = false;
  // Holds a mapping only while `saved` is true.
  FrameEntry context[kEmsFramePages];
};

// The manager's whole state. Built on first use, so that units starting
// during static initialisation find it ready.
struct Manager {
  bool present = false;
  uint32_t totalPages = 0;
  uint32_t usedPages = 0;
  EmsHandle nextHandle = 1;
  std::map<EmsHandle, HandleState> handles;
  FrameEntry frame[kEmsFramePages];
  alignas(16) uint8_t memory[kEmsFramePages * kEmsPageSize];
  // Map calls to let through before one fails; negative means off.
  int32_t failMapAfter = -1;
};

Manager* FromEnvironment() {
  auto* m = new Manager();
  const char* pages = std::getenv("HALB_EMS_PAGES");
  if (pages != nullptr && *pages != '\0') {
    char* end = nullptr;
    long n = std::strtol(pages, &end, 10);
    // The whole string must be a number in range: "64" gives 64 pages, "64K" or "-1" leaves the
    // manager absent, and "0" gives one that is present but has no pages.
    if (*end == '\0' && n >= 0 && n <= kMaxPages) {
      m->present = true;
      m->totalPages = static_cast<uint32_t>(n);
    }
  }
  return m;
}

// Returns the pointer by reference so that EmsConfigure can swap the manager.
std::unique_ptr<Manager>& Instance() {
  static std::unique_ptr<Manager> manager(FromEnvironment());
  return manager;
}

Manager& M() {
  return *Instance();
}

uint8_t* FramePage(uint8_t physical) {
  return M().memory + physical * kEmsPageSize;
}

// Copies the frame page back to the logical page it shows, then unmaps it.
void Unmap(uint8_t physical) {
  FrameEntry& e = M().frame[physical];
  if (e.logical != kUnmapped) {
    auto it = M().handles.find(e.handle);
    if (it != M().handles.end() && e.logical < it->second.pages.size()) {
      std::memcpy(it->second.pages[e.logical].get(), FramePage(physical), kEmsPageSize);
    }
  }
  e = FrameEntry{};
}

// A logical page shown in two physical pages would diverge, so another
// physical page showing it gives it back first.
void Show(uint8_t physical, EmsHandle handle, uint16_t logical) {
  // The order keeps the newest bytes: both write-backs come before the copy into the frame. If
  // logical page 5 is in physical page 0 and is now wanted in 2, page 0 is stored first and 2 then
  // gets the current contents. Callers must have checked the handle and the page, since neither is
  // checked here.
  Unmap(physical);
  for (uint8_t q = 0; q < kEmsFramePages; ++q) {
    if (M().frame[q].handle == handle && M().frame[q].logical == logical) Unmap(q);
  }
  HandleState& h = M().handles[handle];
  std::memcpy(FramePage(physical), h.pages[logical].get(), kEmsPageSize);
  M().frame[physical] = FrameEntry{handle, logical};
}

}  // namespace

bool EmsPresent() {
  return M().present;
}

uint8_t EmsGetVersion(uint8_t& bcdVersion) {
  if (!M().present) return kEmsSoftwareFault;
  bcdVersion = kEmsVersion;
  return kEmsOk;
}

uint8_t EmsGetPageFrame(uint8_t*& frame) {
  if (!M().present) return kEmsSoftwareFault;
  frame = M().memory;
  return kEmsOk;
}

uint8_t EmsGetUnallocatedPages(uint16_t& pages) {
  if (!M().present) return kEmsSoftwareFault;
  pages = static_cast<uint16_t>(M().totalPages - M().usedPages);
  return kEmsOk;
}

uint8_t EmsAllocatePages(uint16_t pages, EmsHandle& handle) {
  Manager& m = M();
  if (!m.present) return kEmsSoftwareFault;
  if (pages == 0) return kEmsZeroPages;
  // With 100 pages in total and 60 used, a request for 120 fails here and one for 50 fails on the
  // next line.
  if (pages > m.totalPages) return kEmsNotEnoughPages;
  if (pages > m.totalPages - m.usedPages) return kEmsNotEnoughFreePages;
  if (m.nextHandle == 0xFFFF) return kEmsNoFreeHandles;
  // Built apart from the manager, so a page that cannot be allocated frees the earlier ones and
  // leaves the counts and handles unchanged.
  HandleState state;
  for (uint16_t i = 0; i < pages; ++i) {
    state.pages.emplace_back(new (std::nothrow) uint8_t[kEmsPageSize]());
    if (!state.pages.back()) return kEmsSoftwareFault;
  }
  // Numbers are not reused within one manager, so a saved mapping that names a freed handle cannot
  // match a newer one.
  handle = m.nextHandle++;
  m.handles.emplace(handle, std::move(state));
  m.usedPages += pages;
  return kEmsOk;
}

uint8_t EmsMapPage(EmsHandle handle, uint8_t physicalPage, uint16_t logicalPage) {
  Manager& m = M();
  if (!m.present) return kEmsSoftwareFault;
  // Set to 2, it lets two calls pass (2, 1), fails the third at 0 and drops to -1, which turns it
  // off. Calls with bad arguments count too, as their checks come later.
  if (m.failMapAfter >= 0 && m.failMapAfter-- == 0) return kEmsSoftwareFault;
  auto it = m.handles.find(handle);
  if (it == m.handles.end()) return kEmsBadHandle;
  if (physicalPage >= kEmsFramePages) return kEmsBadPhysicalPage;
  if (logicalPage == kUnmapped) {
    Unmap(physicalPage);
    return kEmsOk;
  }
  if (logicalPage >= it->second.pages.size()) return kEmsBadLogicalPage;
  Show(physicalPage, handle, logicalPage);
  return kEmsOk;
}

uint8_t EmsDeallocatePages(EmsHandle handle) {
  Manager& m = M();
  if (!m.present) return kEmsSoftwareFault;
  auto it = m.handles.find(handle);
  if (it == m.handles.end()) return kEmsBadHandle;
  if (it->second.saved) return kEmsContextSaved;
  // Cleared without copying back, because the pages are about to be freed.
  for (FrameEntry& e : m.frame) {
    if (e.logical != kUnmapped && e.handle == handle) e = FrameEntry{};
  }
  m.usedPages -= static_cast<uint32_t>(it->second.pages.size());
  m.handles.erase(it);
  return kEmsOk;
}

uint8_t EmsSaveMapping(EmsHandle handle) {
  Manager& m = M();
  if (!m.present) return kEmsSoftwareFault;
  auto it = m.handles.find(handle);
  if (it == m.handles.end()) return kEmsBadHandle;
  if (it->second.saved) return kEmsAlreadySaved;
  // Saves which pages are shown, not their bytes, and leaves the frame as it is.
  std::memcpy(it->second.context, m.frame, sizeof m.frame);
  it->second.saved = true;
  return kEmsOk;
}

uint8_t EmsRestoreMapping(EmsHandle handle) {
  Manager& m = M();
  if (!m.present) return kEmsSoftwareFault;
  auto it = m.handles.find(handle);
  if (it == m.handles.end()) return kEmsBadHandle;
  if (!it->second.saved) return kEmsNothingSaved;
  FrameEntry context[kEmsFramePages];
  std::memcpy(context, it->second.context, sizeof context);
  it->second.saved = false;
  bool differs[kEmsFramePages];
  for (uint8_t p = 0; p < kEmsFramePages; ++p) {
    // Noted before Unmap clears the entry. Pages that already match stay in place and are not
    // copied.
    differs[p] = m.frame[p].handle != context[p].handle || m.frame[p].logical != context[p].logical;
    if (differs[p]) Unmap(p);
  }
  for (uint8_t p = 0; p < kEmsFramePages; ++p) {
    const FrameEntry& e = context[p];
    // A handle in the saved mapping may have been deallocated since; its physical page then stays
    // unmapped.
    auto owner = m.handles.find(e.handle);
    if (differs[p] && e.logical != kUnmapped && owner != m.handles.end() &&
        e.logical < owner->second.pages.size()) {
      Show(p, e.handle, e.logical);
    }
  }
  return kEmsOk;
}

// Replaces the whole manager: earlier handles, their pages and frame pointers already given out
// end with the old one. A negative count means no manager is present.
void EmsConfigure(int32_t freePages) {
  auto fresh = std::make_unique<Manager>();
  fresh->present = freePages >= 0;
  fresh->totalPages = freePages >= 0 ? static_cast<uint32_t>(freePages) : 0;
  Instance() = std::move(fresh);
}

void EmsFailMapAfter(int32_t n) {
  M().failMapAfter = n;
}

}  // namespace platform
