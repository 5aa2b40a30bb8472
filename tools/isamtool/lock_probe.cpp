#include "tools/isamtool/lock_probe.h"

#include "isam/files/isam_files.h"
#include "platform/region_lock.h"

namespace isamtool {
namespace {

// Where the engine marks an open data file: past every record.
constexpr uint32_t kOpenMarkOffset = 0x7FFFFFFF;
constexpr uint32_t kOpenMarkLength = 1;
constexpr bool kDenyNone = true;

// One try: a lock that another handle holds makes it fail; a lock taken is
// given back before anything else happens.
bool HeldElsewhere(const isam_files::IsamFileRec& f, uint32_t offset, uint32_t length,
                   uint16_t (*lock)(platform::DosHandle, uint32_t, uint32_t)) {
  if (lock(f.handle, offset, length) != platform::kDosOk) return true;
  platform::DosUnlockRegion(f.handle, offset, length);
  return false;
}

// A handle for reading holds shared locks only: its tries fail exactly while
// another handle holds the bytes exclusively, as a station holds its slot.
void ProbeDia(const std::string& path, int keyCount, int ownStation, FileblockLocks& locks) {
  isam_files::IsamFileRec dia = isam_files::MakeFileRec(path);
  if (!isam_files::FileExists(path) || !isam_files::FileOpen(dia, kDenyNone, true)) return;
  const uint32_t slot = isam_files::StationSlotSize(keyCount);
  int held = 0;
  for (int s = 0; s <= isam_files::kNetworkStations; ++s) {
    if (s == ownStation) continue;
    uint32_t at = isam_files::kDiaTableOffset + static_cast<uint32_t>(s) * slot;
    if (!HeldElsewhere(dia, at, slot, platform::DosLockRegion)) continue;
    locks.slots.push_back(s);
    ++held;
  }
  locks.fileblockLock = ownStation < 0 && held == isam_files::kNetworkStations + 1;
  if (locks.fileblockLock) locks.slots.clear();
  locks.openByte = HeldElsewhere(dia, isam_files::kDiaLockByte, 1, platform::DosLockRegion);
  isam_files::FileClose(dia);
}

// The exclusive try needs a handle for writing, which writes nothing; the
// shared one tells only whether someone holds the mark alone.
OpenMark ProbeMark(const std::string& path, bool ownMark) {
  isam_files::IsamFileRec data = isam_files::MakeFileRec(path);
  bool writable = isam_files::FileOpen(data, kDenyNone, false);
  if (!writable && !isam_files::FileOpen(data, kDenyNone, true)) return OpenMark::kNone;
  OpenMark mark = OpenMark::kNone;
  if (HeldElsewhere(data, kOpenMarkOffset, kOpenMarkLength, platform::DosShareRegion))
    mark = OpenMark::kAlone;
  else if (ownMark)
    mark = OpenMark::kShared;
  else if (!writable)
    mark = OpenMark::kNotHeldAlone;
  else if (HeldElsewhere(data, kOpenMarkOffset, kOpenMarkLength, platform::DosHoldRegion))
    mark = OpenMark::kShared;
  isam_files::FileClose(data);
  return mark;
}

}  // namespace

FileblockLocks ProbeLocks(const FileNames& names, int keyCount, int ownStation) {
  FileblockLocks locks;
  ProbeDia(names.dia, keyCount, ownStation, locks);
  locks.mark = ProbeMark(names.data, ownStation >= 0);
  // A rebuild holds its saved file for as long as it runs; before the
  // rename, the data file alone with every region of the DIA file.
  locks.rebuild = locks.mark == OpenMark::kAlone && locks.openByte && locks.fileblockLock;
  if (isam_files::FileExists(names.saved) && ProbeMark(names.saved, false) == OpenMark::kAlone)
    locks.rebuild = true;
  isam_files::ResetStatus();
  return locks;
}

const char* OpenMarkName(OpenMark mark) {
  switch (mark) {
    case OpenMark::kNone:
      return "none";
    case OpenMark::kShared:
      return "shared";
    case OpenMark::kAlone:
      return "held alone";
    case OpenMark::kNotHeldAlone:
      return "not held alone";
  }
  return "";
}

}  // namespace isamtool
