#include "tools/isamtool/dia_state.h"

#include "isam/dos/byte_order.h"
#include "isam/dos/dos_layer.h"
#include "isam/dos/status.h"
#include "isam/network/network.h"
#include "platform/region_lock.h"

namespace isamtool {
namespace {

constexpr uint32_t kIdleSize = 1;
constexpr uint16_t kSingleStation = 0;

// The station table of `stations` stations: a slot for each and one more.
uint32_t StationTableSize(int keyCount, uint16_t stations = isam::kNetworkStations) {
  return isam::kDiaTableOffset + uint32_t{isam::StationSlotSize(keyCount)} * (stations + 1u);
}

// A file of no bytes or of the one idle byte holds no journal; nor does one
// whose first record is the end, which the station-table marker is: the
// table of the network, or the one slot that a shared open without a
// network type writes.
DiaKind Classify(const isam::IsamFileRec& dia, uint32_t size, int keyCount) {
  if (size <= kIdleSize) return DiaKind::kIdle;
  uint8_t marker[2] = {};
  bool table = size >= isam::kDiaTableOffset &&
               isam::FileReadAt(dia, isam::kDiaMarkerOffset, marker, sizeof marker) &&
               isam::GetWord(marker) == isam::kStationTableMarker;
  if (table && size == StationTableSize(keyCount)) return DiaKind::kStationTable;
  if (table && size == StationTableSize(keyCount, kSingleStation)) return DiaKind::kIdle;
  return DiaKind::kJournal;
}

// The fileblock lock covers the whole station area; a read lock of it,
// taken and given back at once, fails exactly while a station holds it.
bool LockedElsewhere(const isam::IsamFileRec& dia, int keyCount) {
  uint32_t length = StationTableSize(keyCount) - isam::kDiaTableOffset;
  if (platform::DosLockRegion(dia.handle, isam::kDiaTableOffset, length) != platform::kDosOk)
    return true;
  platform::DosUnlockRegion(dia.handle, isam::kDiaTableOffset, length);
  return false;
}

}  // namespace

DiaState ReadDiaState(const std::string& path, int keyCount) {
  DiaState state;
  isam::IsamFileRec dia = isam::MakeFileRec(path);
  if (!isam::FileExists(path) || !isam::FileOpen(dia, true, true)) {
    isam::ResetStatus();
    return state;
  }
  if (isam::FileSize(dia, state.size)) {
    state.kind = Classify(dia, state.size, keyCount);
    state.lockedElsewhere = LockedElsewhere(dia, keyCount);
  }
  isam::FileClose(dia);
  isam::ResetStatus();
  return state;
}

const char* DiaKindName(DiaKind kind) {
  switch (kind) {
    case DiaKind::kAbsent:
      return "absent";
    case DiaKind::kIdle:
      return "idle";
    case DiaKind::kStationTable:
      return "station table";
    case DiaKind::kJournal:
      return "unfinished journal";
  }
  return "";
}

}  // namespace isamtool
