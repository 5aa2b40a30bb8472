// The station table of a shared DIA file: change sets written into the
// other stations' slots, and applied from the own slot at a refresh.
#include <algorithm>

#include "isam/dos/byte_order.h"
#include "isam/dos/status.h"
#include "isam/fileblock/data_file.h"
#include "isam/fileblock/index_page.h"
#include "isam/memory/page_pool.h"
#include "isam/network/network.h"

namespace isam {
namespace {

constexpr uint32_t kChunkBytes = 501;  // whole slots per table write

// A bit past the end of the set counts as clear. Bit 10 is bit 2 of byte 1.
bool HasBit(const ChangeSet& set, int i) {
  size_t byte = static_cast<size_t>(i) / 8;
  return byte < set.size() && (set[byte] >> (i % 8) & 1) != 0;
}

bool IsAllBits(FileBlock fb, const ChangeSet& set) {
  for (int i = 0; i <= fb->keyCount + 1; ++i) {
    if (!HasBit(set, i)) return false;
  }
  return true;
}

// ORing keeps changes that a station has not yet picked up from earlier writes.
void MergeSlot(uint8_t* slot, uint16_t station, const ChangeSet& set) {
  for (size_t i = 0; i < set.size(); ++i) {
    slot[i] = station == IsamStationNumber ? 0 : static_cast<uint8_t>(slot[i] | set[i]);
  }
}

// Slots first..first + count - 1 of the table, read (unless the set
// names everything), merged and written; the first chunk with the marker.
bool WriteChunk(FileBlock fb, const ChangeSet& set, bool all, uint32_t first, uint32_t count) {
  uint16_t slotSize = fb->net->slotSize;
  // The two marker bytes at offset 1 end where the table starts at 3, so the first chunk writes
  // both in one go.
  uint32_t lead = first == 0 ? 2 : 0;
  std::vector<uint8_t> chunk(lead + count * slotSize, 0);
  uint8_t* slots = chunk.data() + lead;
  int64_t at = kDiaTableOffset + int64_t{first} * slotSize;
  // A full set overwrites whatever the slots held, so the zeroed buffer serves without a read.
  if (!all && !FileReadAt(fb->dia, at, slots, count * slotSize)) return false;
  for (uint32_t s = 0; s < count; ++s) {
    uint32_t station = first + s;
    // Slot 0 belongs to no station and is never merged.
    if (station != 0) MergeSlot(slots + s * slotSize, static_cast<uint16_t>(station), set);
  }
  if (first == 0) {
    PutWord(chunk.data(), kStationTableMarker);
    at = kDiaMarkerOffset;
  }
  return FileWriteAt(fb->dia, at, chunk.data(), static_cast<uint32_t>(chunk.size()));
}

bool RereadPart(FileBlock fb, int i) {
  if (i == 0) return RereadDataHeader(fb);
  DropKey(fb, static_cast<uint16_t>(i));
  return RereadKeyHeader(fb, static_cast<uint16_t>(i));
}

}  // namespace

ChangeSet AllBits(FileBlock fb) {
  ChangeSet set(fb->net->slotSize, 0);
  for (int i = 0; i <= fb->keyCount + 1; ++i) set[i / 8] |= static_cast<uint8_t>(1 << (i % 8));
  return set;
}

bool WriteChangeSet(FileBlock fb, const ChangeSet& set) {
  uint32_t slots = uint32_t{IsamMaxStations} + 1;
  // With 100 keys a slot takes 101 / 8 + 1 = 13 bytes, so 501 / 13 = 38 slots fit a chunk and 51
  // slots go out as 38 and 13.
  uint32_t perChunk = std::max<uint32_t>(1, kChunkBytes / fb->net->slotSize);
  bool all = IsAllBits(fb, set);
  for (uint32_t first = 0; first < slots; first += perChunk) {
    if (!WriteChunk(fb, set, all, first, std::min(perChunk, slots - first))) return false;
  }
  return true;
}

bool ApplyChangeSet(FileBlock fb, const ChangeSet& set) {
  // The "something changed" bit decides alone: without it the part bits are not looked at.
  if (!HasBit(set, fb->keyCount + 1)) return true;
  uint16_t slotSize = fb->net->slotSize;
  // The own slot is cleared before the headers are read again, so after a failed read the slot no
  // longer tells what was stale; reloadAll carries that instead. A read-only fileblock leaves its
  // slot as it is.
  if (!fb->readOnly &&
      !FileWriteZeros(fb->dia, kDiaTableOffset + int64_t{IsamStationNumber} * slotSize, slotSize)) {
    return false;
  }
  for (int i = 0; i <= fb->keyCount; ++i) {
    if (HasBit(set, i) && !RereadPart(fb, i)) {
      fb->net->reloadAll = true;
      return false;
    }
  }
  // Paths are invalidated for every key, even one whose bit is clear, and rowsInUse only grows
  // here, up to the largest allocated count.
  for (int k = 1; k <= fb->keyCount; ++k) {
    fb->desc[k].pathValid = false;
    fb->rowsInUse = std::max(fb->rowsInUse, fb->desc[k].allocated);
  }
  return true;
}

}  // namespace isam
