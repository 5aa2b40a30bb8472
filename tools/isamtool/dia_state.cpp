#include "tools/isamtool/dia_state.h"

#include "isam/files/isam_files.h"
#include "platform/region_lock.h"

namespace isamtool {
namespace {

constexpr uint32_t kIdleSize = 1;
constexpr uint16_t kSingleStation = 0;

// The station table of `stations` stations: a slot for each and one more.
uint32_t StationTableSize(int keyCount, uint16_t stations = isam_files::kNetworkStations) {
  return isam_files::kDiaTableOffset +
         uint32_t{isam_files::StationSlotSize(keyCount)} * (stations + 1u);
}

// A file of no bytes or of the one idle byte holds no journal; nor does one
// whose first record is the end, which the station-table marker is: the
// table of the network, or the one slot that a shared open without a
// network type writes.
DiaKind Classify(const isam_files::IsamFileRec& dia, uint32_t size, int keyCount) {
  if (size <= kIdleSize) return DiaKind::kIdle;
  uint8_t marker[2] = {};
  bool table = size >= isam_files::kDiaTableOffset &&
               isam_files::FileReadAt(dia, isam_files::kDiaMarkerOffset, marker, sizeof marker) &&
               isam_files::GetWord(marker) == isam_files::kStationTableMarker;
  if (table && size == StationTableSize(keyCount)) return DiaKind::kStationTable;
  if (table && size == StationTableSize(keyCount, kSingleStation)) return DiaKind::kIdle;
  return DiaKind::kJournal;
}

// The fileblock lock covers the whole station area; a read lock of it,
// taken and given back at once, fails exactly while a station holds it.
bool LockedElsewhere(const isam_files::IsamFileRec& dia, int keyCount) {
  uint32_t length = StationTableSize(keyCount) - isam_files::kDiaTableOffset;
  if (platform::DosLockRegion(dia.handle, isam_files::kDiaTableOffset, length) != platform::kDosOk)
    return true;
  platform::DosUnlockRegion(dia.handle, isam_files::kDiaTableOffset, length);
  return false;
}

}  // namespace

DiaState ReadDiaState(const std::string& path, int keyCount) {
  DiaState state;
  isam_files::IsamFileRec dia = isam_files::MakeFileRec(path);
  if (!isam_files::FileExists(path) || !isam_files::FileOpen(dia, true, true)) {
    isam_files::ResetStatus();
    return state;
  }
  if (isam_files::FileSize(dia, state.size)) {
    state.kind = Classify(dia, state.size, keyCount);
    state.lockedElsewhere = LockedElsewhere(dia, keyCount);
  }
  isam_files::FileClose(dia);
  isam_files::ResetStatus();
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
