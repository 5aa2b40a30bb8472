// The in-memory form of an open fileblock and its file descriptors, and
// the engine's globals beside the status.
#pragma once

#include <cstdint>
#include <memory>

#include "isam/dos/dos_layer.h"
#include "isam/isam.h"

namespace isam {

constexpr int32_t kIsamMagic = 0x11195851;
constexpr uint16_t kMaxKeys = 100;
constexpr uint8_t kMaxPathDepth = 8;
constexpr int32_t kNoFree = -1;
constexpr int32_t kMinRecordLength = 21;
constexpr uint8_t kMinKeyLength = 1;
constexpr uint8_t kMaxKeyLength = 30;

// The data file's header at offset 0.
constexpr uint32_t kDataHeaderSize = 21;
constexpr uint32_t kHeaderFirstFree = 0;
constexpr uint32_t kHeaderFreeCount = 4;
constexpr uint32_t kHeaderAllocated = 8;
constexpr uint32_t kHeaderRecordLength = 12;
constexpr uint32_t kHeaderKeyCount = 16;
constexpr uint32_t kInUseMarkerOffset = 20;
constexpr uint8_t kInUse = 1;
constexpr uint8_t kNotInUse = 0;

constexpr const char* kDataExtension = "DAT";
constexpr const char* kIndexExtension = "IX";
constexpr const char* kDiaExtension = "DIA";
constexpr const char* kSaveExtension = "SAV";
constexpr const char* kReportExtension = "MSG";

struct IsamPathEntry {
  int32_t page = 0;
  uint8_t index = 0;
};

// One file of a fileblock: entry 0 the data file, entry k key k. Mirrors
// the file's header and holds the key's current position.
struct IsamFileDesc {
  int32_t entryCount = 0;
  int32_t firstFree = kNoFree;
  int32_t freeCount = 0;
  int32_t allocated = 0;
  int32_t length = 0;  // record length, or the key's page size
  int32_t root = 0;
  bool duplicates = false;
  bool headerDirty = false;
  bool headerWritten = false;
  bool reused = false;
  bool relocate = true;
  bool pathValid = false;
  uint8_t keyLength = 0;
  int32_t slotOffset = 0;
  IsamPathEntry path[kMaxPathDepth];
  uint8_t depth = 0;
};

// Lock state of a fileblock opened Shared.
struct IsamNetState {
  bool locked = false;
  bool temporaryLock = false;
  bool noLocking = false;
  bool reloadAll = false;
  bool announceAll = false;
  int32_t tableLength = 0;
  uint16_t slotSize = 0;
};

// Engine globals.
extern bool IsamInitialised;
extern uint8_t IsamNetType;
extern bool IsamSingleUser;
extern uint16_t IsamMaxStations;
extern bool IsamRelocate;

// The open fileblocks, in order of opening.
struct OpenListNode {
  OpenListNode* next;
  FileBlock fileBlock;
};
extern OpenListNode* IsamOpenList;
bool OpenListAppend(FileBlock fb);  // false when out of memory
bool OpenListRemove(FileBlock fb);  // false when not in the list

}  // namespace isam

struct IsamFileBlock {
  int32_t magic = 0;
  isam::IsamFileRec data;
  isam::IsamFileRec index;
  isam::IsamFileRec dia;
  int8_t keyCount = 0;
  int32_t rowSize = 0;
  int32_t rowsInUse = 0;
  std::unique_ptr<isam::IsamFileDesc[]> desc;  // keyCount + 1 entries
  bool modified = false;
  bool markerCommitted = false;  // the in-use marker of this flush cycle is on disk
  bool readOnly = false;
  bool journaled = false;
  std::unique_ptr<isam::IsamNetState> net;  // opened Shared
  int64_t journalEnd = 1;                   // where the next journal record goes in the DIA file
};

namespace isam {

// Shared on a network: opened Shared while a network type is in use.
inline bool SharedOnNetwork(const IsamFileBlock* fb) {
  return fb->net != nullptr && IsamNetType != 0;
}
// The DIA file is kept open for a network state without ReadNoLock, or
// for a journaled fileblock without one.
inline bool KeepsDiaOpen(const IsamFileBlock* fb) {
  return fb->net != nullptr ? !fb->net->noLocking : fb->journaled;
}

}  // namespace isam
