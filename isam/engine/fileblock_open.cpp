// BTOpenFileBlock: the DIA file first, then the data and index files with
// their headers checked before anything is used.
#include <memory>
#include <new>

#include "isam/dos/byte_order.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/file_names.h"
#include "isam/dos/status.h"
#include "isam/engine/fileblock_create.h"
#include "isam/fileblock/data_file.h"
#include "isam/fileblock/index_page.h"
#include "isam/journal/journal.h"
#include "isam/network/network.h"
#include "isam/network/operation.h"
#include "isam/network/rebuild_lock.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/region_lock.h"

namespace isam {
namespace {

constexpr uint32_t kIdleDiaSize = 1;

struct OpenRequest {
  bool readOnly, readNoLock, journaled, sharedArg, sharedOpen;
  bool keepDia;   // the DIA file is held by the caller's rebuild lock
  bool markHeld;  // so is the data file's mark
  bool DiaNeeded() const { return (sharedArg && !readNoLock) || journaled; }
  // A station that changes the fileblock without the stations' protocol:
  // it must have it to itself.
  bool Alone() const { return !sharedOpen && !readOnly && !markHeld; }
};

enum class DiaState { kAbsent, kCreated, kFresh, kValid, kRepair };

// Everything a failed open must take back: the fileblock frees its
// descriptors and network state, this closes its files.
struct OpenWork {
  std::unique_ptr<IsamFileBlock> fb;
  DiaState dia = DiaState::kAbsent;
  bool diaHeld = false;  // the open byte and every station slot, by a station alone

  // A DIA file made here goes while its open byte keeps others off it: a
  // station that opened it meanwhile finds it gone and opens it anew.
  ~OpenWork() {
    if (!fb) return;
    if (dia == DiaState::kCreated && fb->dia.IsOpen() &&
        platform::DosLockRegion(fb->dia.handle, kDiaLockByte, 1) == platform::kDosOk) {
      platform::DosDelete(fb->dia.name);
    }
    for (IsamFileRec* f : {&fb->data, &fb->index, &fb->dia}) FileCloseQuietly(*f);
  }
};

bool CreateIdleDia(IsamFileRec& dia) {
  static const uint8_t kLockTarget = 0;
  return FileCreate(dia) && FileWrite(dia, &kLockTarget, 1) && FileClose(dia);
}

// Opens the DIA file, creating it when it is needed and absent.
bool OpenDia(OpenWork& w, const OpenRequest& r) {
  IsamFileRec& dia = w.fb->dia;
  if (FileOpen(dia, r.sharedOpen, r.readOnly)) {
    w.dia = DiaState::kFresh;  // classified once the key count is known
    return true;
  }
  if (IsamErrorNum != kErrFileNotFound) return false;
  ResetStatus();
  if (!r.DiaNeeded()) return true;
  if (r.readOnly) return Fail(kErrReadOnlyDia);
  if (!CreateIdleDia(dia) || !FileOpen(dia, r.sharedOpen, r.readOnly)) return false;
  w.dia = DiaState::kCreated;
  return true;
}

// Another station holding the fileblock lock, or a rebuild, keeps the open
// byte as long as the lock is refused: the open waits as the lock does. A
// rebuild deletes the DIA file just before it lets go of the byte: the byte
// of a file that no longer bears the name is worth nothing, and the DIA
// file of that name is opened anew.
// Only a byte that another station holds makes the fileblock busy: a
// lock call that fails otherwise, or a DIA file that cannot be opened
// anew, fails the open with its own number.
bool LockOpenByte(OpenWork& w, const OpenRequest& r) {
  IsamFileRec& dia = w.fb->dia;
  for (uint32_t tries = 0; tries <= IsamLockRetries; ++tries) {
    if (!LockRegion(dia, kDiaLockByte, 1)) {
      if (IsamDosCode != platform::kDosLockViolation) return Fail(kErrDos);
      IsamDosCode = 0;
      platform::Delay(IsamLockDelay);
    } else if (platform::DosIsFileNamed(dia.handle, dia.name)) {
      return true;
    } else {
      FileCloseQuietly(dia);
      if (!OpenDia(w, r)) return false;
    }
  }
  return Fail(kErrInUseElsewhere);
}

// A region of the DIA file taken with the platform's own lock: a station
// alone keeps the stations of every network type off it, its own engine
// started without one.
bool HoldDiaRegion(const IsamFileRec& dia, uint32_t offset, uint32_t length) {
  return FileLockRegion(dia, offset, length, platform::DosLockRegion, false);
}

// A station alone starts only while no station shows itself in the DIA
// file: its open byte and every station slot are free. They are held
// until the DIA file is settled, so that its delete or repair meets no
// station. A DIA file deleted meanwhile (by a rebuild that ended) is
// opened anew, or counts as absent.
bool HoldDiaAlone(OpenWork& w, const OpenRequest& r) {
  IsamFileRec& dia = w.fb->dia;
  const uint32_t area = StationSlotSize(kMaxKeys) * (kNetworkStations + 1);
  for (uint32_t tries = 0; tries <= IsamLockRetries; ++tries) {
    if (!dia.IsOpen()) return true;
    if (HoldDiaRegion(dia, kDiaLockByte, 1)) {
      if (!platform::DosIsFileNamed(dia.handle, dia.name)) {
        FileCloseQuietly(dia);
        w.dia = DiaState::kAbsent;
        if (!OpenDia(w, r)) return false;
        continue;
      }
      if (HoldDiaRegion(dia, kDiaTableOffset, area)) return w.diaHeld = true;
      platform::DosUnlockRegion(dia.handle, kDiaLockByte, 1);
    }
    if (IsamDosCode != platform::kDosLockViolation) return Fail(kErrDos);
    IsamDosCode = 0;
    platform::Delay(IsamLockDelay);
  }
  return Fail(kErrInUseElsewhere);
}

void LetGoOfDia(OpenWork& w) {
  if (!w.diaHeld) return;
  w.diaHeld = false;
  if (!w.fb->dia.IsOpen()) return;
  const uint32_t area = StationSlotSize(kMaxKeys) * (kNetworkStations + 1);
  platform::DosUnlockRegion(w.fb->dia.handle, kDiaTableOffset, area);
  platform::DosUnlockRegion(w.fb->dia.handle, kDiaLockByte, 1);
}

DiaState ClassifyDia(const IsamFileBlock* fb) {
  uint32_t size = 0;
  if (!FileSize(fb->dia, size)) return DiaState::kRepair;
  if (size == kIdleDiaSize) return DiaState::kFresh;
  int32_t table = StationTableLength(fb->keyCount) + static_cast<int32_t>(kDiaTableOffset);
  uint8_t marker[2] = {};
  if (size == static_cast<uint32_t>(table) && FileReadAt(fb->dia, kDiaMarkerOffset, marker, 2) &&
      GetWord(marker) == kStationTableMarker) {
    return DiaState::kValid;
  }
  ResetStatus();
  return DiaState::kRepair;
}

// The data file that bears its name once its mark is held: a rebuild
// that held the mark before may have moved the file opened first.
bool OpenMarkedData(OpenWork& w, const OpenRequest& r) {
  IsamFileRec& data = w.fb->data;
  for (;;) {
    if (!FileOpen(data, r.sharedOpen, r.readOnly)) return false;
    if (r.markHeld) return true;
    Mark mark = MarkDataFileOpen(data, r.Alone());
    if (mark == Mark::kHeld) return true;
    if (mark == Mark::kFailed) return false;
    FileCloseQuietly(data);
  }
}

bool OpenDataFile(OpenWork& w, const OpenRequest& r, int& keyCount, uint8_t& inUse) {
  IsamFileDesc header;
  if (!OpenMarkedData(w, r)) return false;
  if (!ReadDataHeader(w.fb.get(), header, keyCount, inUse)) return false;
  w.fb->desc.reset(new (std::nothrow) IsamFileDesc[keyCount + 1]);
  if (!w.fb->desc) return Fail(kErrNoDescriptorMemory);
  w.fb->desc[0] = header;
  w.fb->keyCount = static_cast<int8_t>(keyCount);
  return true;
}

bool OpenIndexFile(OpenWork& w, const OpenRequest& r) {
  if (w.fb->keyCount == 0) return true;
  if (!FileOpen(w.fb->index, r.sharedOpen, r.readOnly)) {
    if (IsamErrorNum != kErrTooManyFiles && IsamErrorNum != kErrDriveNotReady) {
      SetError(kErrMustRebuild);
    }
    return false;
  }
  if (ReadKeyHeaders(w.fb.get())) return true;
  // An index file cut short: the data file alone holds the records.
  if (IsamErrorNum == kErrShortRead) SetError(kErrMustRebuild);
  return false;
}

// The data file holds every record its header counts and no whole record
// past them, and its free chain starts at an erased record (a live one has
// the status 0). A record past the count would be written over by the next
// insert: only a rebuild, which copies every complete record, keeps it. A
// piece of a record past the count is an append that never finished and
// is written over; a read-only open writes nothing and is not refused.
bool DataFileHolds(const IsamFileBlock* fb) {
  const IsamFileDesc& d = fb->desc[0];
  uint32_t size = 0;
  if (!FileSize(fb->data, size)) return false;
  int64_t counted = (int64_t{d.allocated} + 1) * d.length;
  bool holds = int64_t{size} >= counted && (fb->readOnly || int64_t{size} < counted + d.length);
  uint8_t status[4] = {};
  if (holds && d.firstFree != kNoFree) {
    if (!FileReadAt(fb->data, int64_t{d.firstFree} * d.length, status, sizeof status)) return false;
    holds = GetInt32(status) != 0;
  }
  if (!holds) return Fail(kErrMustRebuild);
  return true;
}

// A DIA file of another size or with a journal: no other station may be
// working on the fileblock (its station area is free), then the journal
// is replayed.
bool RepairDia(FileBlock fb, const OpenRequest& r) {
  if (r.sharedOpen && !r.readNoLock) {
    int32_t length = StationTableLength(fb->keyCount);
    if (!LockStationArea(fb->dia, length))
      return Fail(IsamDosCode == platform::kDosLockViolation ? kErrInUseElsewhere : kErrDos);
    if (!UnlockStationArea(fb->dia, length)) return Fail(kErrDos);
  }
  return RollBack(fb);
}

bool WriteFreshTable(FileBlock fb, const OpenRequest& r) {
  if (!WriteChangeSet(fb, AllBits(fb))) return false;
  return !r.journaled || r.sharedOpen || CommitJournal(fb);
}

// The DIA file once the key count is known: classified, repaired or
// given its station table, and closed (and deleted) when not needed.
bool SettleDia(OpenWork& w, const OpenRequest& r) {
  FileBlock fb = w.fb.get();
  if (w.dia == DiaState::kAbsent) return true;
  if (w.dia != DiaState::kCreated) w.dia = ClassifyDia(fb);
  bool fresh = w.dia == DiaState::kFresh || (w.dia == DiaState::kCreated && r.DiaNeeded());
  if (r.readOnly && (fresh || w.dia == DiaState::kRepair)) return Fail(kErrReadOnlyDia);
  if (w.dia == DiaState::kRepair) {
    if (!RepairDia(fb, r)) return false;
    fresh = true;
  }
  if (fresh && r.sharedArg && r.DiaNeeded() && !WriteFreshTable(fb, r)) return false;
  if (r.DiaNeeded()) return true;
  bool existed = w.dia != DiaState::kCreated;
  // Deleted before it is closed: the regions that a station alone holds
  // keep every other station off it until it is gone.
  if (existed && !r.readOnly && !r.keepDia && !FileDelete(fb->dia)) {
    // One that is gone already is what the delete was for.
    if (IsamErrorNum != kErrFileNotFound) return false;
    ResetStatus();
  }
  w.diaHeld = false;
  if (!FileClose(fb->dia)) return false;
  w.dia = DiaState::kAbsent;
  return true;
}

bool MakeNetState(OpenWork& w, const OpenRequest& r) {
  if (!r.sharedArg) return true;
  // The handle and the descriptors were taken from the same free memory.
  int64_t taken = int64_t{sizeof(IsamFileBlock)} + (w.fb->keyCount + 1) * sizeof(IsamFileDesc);
  if (platform::MaxAvail() < taken + int64_t{sizeof(IsamNetState)}) return Fail(kErrNoNetMemory);
  w.fb->net.reset(new (std::nothrow) IsamNetState());
  if (!w.fb->net) return Fail(kErrNoNetMemory);
  w.fb->net->noLocking = r.readNoLock;
  w.fb->net->slotSize = StationSlotSize(w.fb->keyCount);
  w.fb->net->tableLength = StationTableLength(w.fb->keyCount);
  return true;
}

bool OpenFiles(OpenWork& w, const OpenRequest& r, const std::string& name) {
  FileBaseNames base = SplitNames(name.substr(0, 192));
  w.fb->dia = MakeFileRec(ForceExtension(base.data, kDiaExtension));
  w.fb->data = MakeFileRec(ForceExtension(base.data, kDataExtension));
  w.fb->index = MakeFileRec(ForceExtension(base.index, kIndexExtension));
  if (!OpenDia(w, r)) return false;
  if (r.sharedOpen && !r.readNoLock && !LockOpenByte(w, r)) return false;
  if (r.Alone() && !HoldDiaAlone(w, r)) return false;
  int keyCount = 0;
  uint8_t inUse = 0;
  if (!OpenDataFile(w, r, keyCount, inUse) || !OpenIndexFile(w, r)) return false;
  // Changes were never flushed: the indexes cannot be trusted.
  if (inUse == kInUse) return Fail(kErrMustRebuild);
  bool settled = MakeNetState(w, r) && SettleDia(w, r);
  LetGoOfDia(w);
  if (!settled || !DataFileHolds(w.fb.get())) return false;
  if (r.sharedOpen && !r.readNoLock && !UnlockRegion(w.fb->dia, kDiaLockByte, 1))
    return Fail(kErrOpenUnlockFailed);
  return true;
}

}  // namespace

void OpenFileBlock(FileBlock& fb, const std::string& name, bool readOnly, bool readNoLock,
                   bool journaled, bool shared, bool keepDia, bool markHeld) {
  Operation op(nullptr, kCheckNoHandle);
  if (!op.ok()) return;
  OpenRequest r{readOnly || readNoLock,
                readNoLock,
                journaled && !(readOnly || readNoLock),
                shared,
                shared && IsamNetType != 0,
                keepDia,
                markHeld};
  if (platform::MaxAvail() < static_cast<int32_t>(sizeof(IsamFileBlock)))
    return SetError(kErrNoOpenMemory);
  OpenWork w;
  w.fb.reset(new (std::nothrow) IsamFileBlock());
  if (!w.fb) return SetError(kErrNoOpenMemory);
  w.fb->readOnly = r.readOnly;  // the repair of a DIA file reads both
  w.fb->journaled = r.journaled;
  // Only a lock that another station holds makes the fileblock busy
  // (10355); every other failure keeps its number.
  if (!OpenFiles(w, r, name)) {
    bool conflict =
        IsamDosCode == platform::kDosLockViolation || IsamDosCode == platform::kDosSharingViolation;
    if (r.sharedOpen && IsamErrorNum == kErrDos && conflict) SetError(kErrInUseElsewhere);
    return;
  }
  if (!OpenListAppend(w.fb.get())) return SetError(kErrNoOpenMemory);
  w.fb->journalEnd = kJournalStart;
  w.fb->magic = kIsamMagic;
  fb = w.fb.release();  // the caller's until BTCloseFileBlock
}

}  // namespace isam

void BTOpenFileBlock(FileBlock& fb, const std::string& name, bool readOnly, bool readNoLock,
                     bool journaled, bool shared) {
  isam::OpenFileBlock(fb, name, readOnly, readNoLock, journaled, shared, false, false);
}
