#include "isam/network/rebuild_lock.h"

#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/fileblock.h"
#include "isam/network/network.h"
#include "platform/clock.h"
#include "platform/region_lock.h"

namespace isam {
namespace {

constexpr uint32_t kOpenMarkOffset = 0x7FFFFFFF;
constexpr uint32_t kOpenMarkLength = 1;

// `attempt` tried 1 + IsamLockRetries times, IsamLockDelay ms apart.
template <class Attempt>
bool WithRetries(Attempt attempt) {
  for (uint32_t tries = 0; tries <= IsamLockRetries; ++tries) {
    if (attempt()) return true;
    platform::Delay(IsamLockDelay);
  }
  return false;
}

// Every station slot of any key count lies inside this length.
int32_t WidestStationArea() {
  return StationSlotSize(kMaxKeys) * (kNetworkStations + 1);
}

bool LockMark(const IsamFileRec& f) {
  return FileLockRegion(f, kOpenMarkOffset, kOpenMarkLength, platform::DosLockRegion, false);
}

}  // namespace

uint16_t MakeIdleDia(const std::string& name, bool& made) {
  static const uint8_t kLockTarget = 0;
  made = false;
  platform::DosHandle h = platform::kNoHandle;
  uint16_t code = platform::DosCreateNew(name, h);
  if (code == platform::kDosFileExists) return platform::kDosOk;  // made by another
  if (code != platform::kDosOk) return code;
  made = true;
  uint32_t done = 0;
  code = platform::DosWrite(h, &kLockTarget, 1, done);
  uint16_t closed = platform::DosClose(h);
  return code != platform::kDosOk ? code : closed;
}

Mark MarkDataFileOpen(const IsamFileRec& data, bool alone) {
  auto call = alone ? platform::DosHoldRegion : platform::DosShareRegion;
  bool fault = false;
  bool ended = WithRetries([&] {
    if (FileLockRegion(data, kOpenMarkOffset, kOpenMarkLength, call, false)) return true;
    fault = IsamDosCode != platform::kDosLockViolation;
    if (!fault) IsamDosCode = 0;  // a byte held elsewhere is no failure of the call
    return fault;                 // a fault of the lock call ends the tries
  });
  if (!ended || fault) {
    SetError(fault ? kErrDos : kErrInUseElsewhere);
    return Mark::kFailed;
  }
  if (platform::DosIsFileNamed(data.handle, data.name)) return Mark::kHeld;
  return Mark::kMoved;
}

bool TakeExclusiveMark(const IsamFileRec& f) {
  return LockMark(f);
}

// The parts are tried together, and a try that misses one lets go of the
// others: a station that has the fileblock open holds its mark and waits
// for the DIA file's regions, so holding those while waiting for the mark
// would keep both sides waiting. The data and saved files are opened anew
// at every try, under the DIA file's regions: a file looked at before them
// may since have been replaced by another station's rebuild.
bool RebuildLock::Take(const std::string& data, const std::string& saved, const std::string& dia) {
  if (IsamNetType != 0 && !OpenDia(dia)) return Release(), false;
  int16_t error = kErrLockBusy;
  bool ok = WithRetries([&] {
    if (TryAll(data, saved)) return true;
    if (IsamErrorNum != 0 && IsamErrorNum != kErrLockBusy) error = IsamErrorNum;
    UnlockAll();
    ResetStatus();
    return error != kErrLockBusy;  // a file that cannot be opened ends the tries
  });
  if (ok && error == kErrLockBusy) return true;
  Release();
  return Fail(error);
}

void RebuildLock::Release() {
  if ((deleteDia_ || madeDia_) && dia_.IsOpen()) platform::DosDelete(dia_.name);
  deleteDia_ = madeDia_ = false;
  for (IsamFileRec* f : {&newData_, &saved_, &data_, &dia_}) FileCloseQuietly(*f);
}

bool RebuildLock::ResetDia() {
  deleteDia_ = true;
  return FileSeek(dia_, 1) && FileWrite(dia_, nullptr, 0);
}

bool RebuildLock::OpenDia(const std::string& name) {
  dia_ = MakeFileRec(name);
  madeDia_ = false;
  if (!FileExists(name)) MakeIdleDia(dia_.name, madeDia_);
  return FileOpen(dia_, true, false);
}

// A file that is gone between the look and the open was just moved by
// another station's rebuild: busy as well.
bool RebuildLock::OpenFile(IsamFileRec& f, const std::string& name) {
  f = MakeFileRec(name);
  if (!FileExists(name) || FileOpen(f, true, false)) return true;
  if (IsamErrorNum == kErrFileNotFound) SetError(kErrLockBusy);
  return false;
}

bool RebuildLock::TryAll(const std::string& data, const std::string& saved) {
  if (dia_.IsOpen() && !(diaByte_ = LockRegion(dia_, kDiaLockByte, 1))) return false;
  if (dia_.IsOpen() && !platform::DosIsFileNamed(dia_.handle, dia_.name)) {
    UnlockAll();
    FileCloseQuietly(dia_);
    OpenDia(dia_.name);  // deleted by a rebuild that has ended: try again
    return false;
  }
  if (dia_.IsOpen() && !(diaArea_ = LockRegion(dia_, kDiaTableOffset, WidestStationArea())))
    return false;
  if (!OpenFile(data_, data) || !OpenFile(saved_, saved)) return false;
  for (IsamFileRec* f : {&data_, &saved_}) {
    if (f->IsOpen() && !LockMark(*f)) return false;
  }
  return true;
}

void RebuildLock::UnlockAll() {
  if (diaByte_) UnlockRegion(dia_, kDiaLockByte, 1);
  if (diaArea_) UnlockRegion(dia_, kDiaTableOffset, WidestStationArea());
  diaByte_ = diaArea_ = false;
  for (IsamFileRec* f : {&data_, &saved_}) FileCloseQuietly(*f);  // its mark goes with it
}

}  // namespace isam
