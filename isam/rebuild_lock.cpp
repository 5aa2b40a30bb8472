/*
 * Holds a fileblock's files for one rebuild through region locks that last until the files are
 * closed. MarkDataFileOpen takes a share of the byte at kOpenMarkOffset, and RebuildLock wants the
 * same byte for itself, so a data file marked open elsewhere makes Take fail once its retries run
 * out. Take stops at the first file it cannot get and closes those it already had.
 */
#include "isam/rebuild_lock.h"

#include "isam/error_numbers.h"
#include "isam/fileblock.h"
#include "isam/network.h"
#include "isam/status.h"
#include "platform/clock.h"
#include "platform/region_lock.h"

namespace isam {
namespace {

constexpr uint32_t kOpenMarkOffset = 0x7FFFFFFF;
constexpr uint32_t kOpenMarkLength = 1;

// `attempt` tried 1 + IsamLockRetries times, IsamLockDelay ms apart.
template <class Attempt>
bool WithRetries(Attempt attempt) {
  // The delay follows the last failed attempt too: 3 retries at 50 ms make four attempts and 200
  // ms.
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

bool CreateIdleDia(const std::string& name) {
  platform::DosHandle h = platform::kNoHandle;
  if (platform::DosCreateNew(name, h) != platform::kDosOk) return true;  // made by another
  static const uint8_t kLockTarget = 0;
  uint32_t done = 0;
  platform::DosWrite(h, &kLockTarget, 1, done);
  platform::DosClose(h);
  return true;
}

}  // namespace

bool MarkDataFileOpen(const IsamFileRec& data) {
  auto share = [&] {
    return platform::DosShareRegion(data.handle, kOpenMarkOffset, kOpenMarkLength) ==
           platform::kDosOk;
  };
  if (WithRetries(share)) return true;
  Fail(kErrInUseElsewhere);
  return false;
}

bool RebuildLock::Take(const std::string& data, const std::string& saved, const std::string& dia) {
  // With IsamNetType 0 the DIA file stays closed, so ResetDia needs a Take made on a network.
  bool ok = (IsamNetType == 0 || TakeDia(dia)) && TakeFile(data_, data) && TakeFile(saved_, saved);
  if (!ok) {
    int16_t error = IsamErrorNum;
    Release();
    Fail(error);
  }
  return ok;
}

void RebuildLock::Release() {
  for (IsamFileRec* f : {&saved_, &data_, &dia_}) {
    if (f->IsOpen()) platform::DosClose(f->handle);
    f->handle = platform::kNoHandle;
  }
}

// A DOS write of no bytes cuts the file at the current position, here to the single byte that
// CreateIdleDia also writes.
bool RebuildLock::ResetDia() {
  return FileSeek(dia_, 1) && FileWrite(dia_, nullptr, 0);
}

bool RebuildLock::TakeDia(const std::string& name) {
  dia_ = MakeFileRec(name);
  if (!FileExists(name)) CreateIdleDia(dia_.name);
  if (!FileOpen(dia_, true, false)) return false;
  // Once locked, the byte is kept while the table lock is retried; locking it again could collide
  // with the lock already held.
  bool byte = false;
  auto lock = [&] {
    if (!byte) byte = LockRegion(dia_, kDiaLockByte, 1);
    return byte && LockRegion(dia_, kDiaTableOffset, WidestStationArea());
  };
  if (WithRetries(lock)) return true;
  Fail(kErrLockBusy);
  return false;
}

// A file that is gone between the look and the open was just moved by
// another station's rebuild: busy as well.
bool RebuildLock::TakeFile(IsamFileRec& f, const std::string& name) {
  f = MakeFileRec(name);
  // A missing file leaves nothing to lock and counts as taken, with f closed.
  if (!FileExists(name)) return true;
  if (!FileOpen(f, true, false)) {
    if (IsamErrorNum == kErrFileNotFound) Fail(kErrLockBusy);
    return false;
  }
  auto lock = [&] {
    return FileLockRegion(f, kOpenMarkOffset, kOpenMarkLength, platform::DosLockRegion, false);
  };
  if (WithRetries(lock)) return true;
  Fail(kErrLockBusy);
  return false;
}

}  // namespace isam
