// The rebuild: the data file is moved aside as the saved file, its live
// records are copied into a new fileblock, the saved file is deleted, and
// every index is built anew key after key. A key that must be unique and
// repeats removes the later record, which goes to the report file.
//
// Invariants:
//  1. Until the saved file is deleted it is the only complete copy of the
//     data; nothing deletes or overwrites it before the new data file holds
//     every record and is on disk.
//  2. A file of the saved file's name is always complete: a copy to a
//     separate save file goes under a temporary name and is renamed when
//     it is whole.
//  3. From its creation until the rebuild has finished, the new data file
//     carries the in-use marker on disk, so a rebuild cut off at any point
//     leaves a fileblock that must be rebuilt (or, in the short steps around
//     its creation and the sync, the saved file beside it). A rebuild that
//     fails before its copy is complete leaves the marker as well. A failure
//     in the key phase closes the fileblock as sound: its data file is
//     complete, and a refused key would otherwise make every later open
//     rebuild and fail again, so the importers could never load the list
//     that corrects it.
#include "isam/rebuild/rebuild.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "isam/dos/dos_layer.h"
#include "isam/dos/error_numbers.h"
#include "isam/dos/file_names.h"
#include "isam/dos/status.h"
#include "isam/engine/fileblock_create.h"
#include "isam/fileblock/fileblock.h"
#include "isam/isam.h"
#include "isam/network/rebuild_lock.h"
#include "isam/rebuild/rebuild_keys.h"
#include "isam/rebuild/record_blocks.h"
#include "platform/dos_file.h"
#include "platform/output_file.h"
#include "platform/process.h"

namespace isam {

int32_t IsamCopyBlockBytes = 512 * 1024;

namespace {

constexpr int32_t kMaxRebuildRecord = 65535;
constexpr size_t kMaxNamePart = 192;
const char kCopyingExtension[] = "SV$";

// What one rebuild works with.
struct Rebuild {
  RebuildNames names;
  int32_t newLength = 0, oldLength = 0;
  int16_t keyCount = 0;
  IsamKeyBuilder keyBuilder = nullptr;
  IsamRecordFilter filter = nullptr;
  bool copied = false;  // every record is in the new data file, on disk
  FileBlock fb = nullptr;
  IsamFileRec saved;
  std::unique_ptr<uint8_t[]> newRecord;
  uint32_t readPerBlock = 1, writePerBlock = 1;  // records to a block of the copy
  RebuildLock lock;                              // held from before the rename to the end
};

// Sets the in-use marker of the new data file, committed: on disk before
// the saved file can go (invariant 3). The status of the failure that led
// here is kept.
void MarkUnfinished(const Rebuild& rb) {
  bool succeeded = IsamSucceeded;
  int16_t error = IsamErrorNum, dosCode = IsamDosCode;
  uint16_t dosCall = IsamDosCall;
  IsamFileRec data = MakeFileRec(rb.names.data);
  if (FileOpen(data, false, false)) {
    const uint8_t marker = kInUse;
    bool reopened = false;
    if (FileWriteAt(data, kInUseMarkerOffset, &marker, 1)) FileCommit(data, false, reopened);
    FileClose(data);
  }
  IsamSucceeded = succeeded;
  IsamErrorNum = error;
  IsamDosCode = dosCode;
  IsamDosCall = dosCall;
}

// Ends the rebuild with error e: everything is closed and released first.
// Until the copy is complete the new data file stays marked (invariant 3).
void EndWith(Rebuild& rb, int16_t e) {
  FileCloseQuietly(rb.saved);
  rb.newRecord.reset();
  if (rb.fb) BTCloseFileBlock(rb.fb);
  if (!rb.copied) MarkUnfinished(rb);
  SetError(e);
}

std::string UpperCaseName(const std::string& name) {
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

bool SameFileName(const std::string& a, const std::string& b) {
  return UpperCaseName(a) == UpperCaseName(b);
}

// Names cut to 64 characters can come out as one file: the rebuild would
// then delete or overwrite its own data. Such a name is refused up front.
bool NamesApart(const RebuildNames& n) {
  const std::string* files[] = {&n.data, &n.index, &n.saved, &n.copying, &n.dia};
  for (size_t i = 0; i < std::size(files); ++i)
    for (size_t j = i + 1; j < std::size(files); ++j)
      if (SameFileName(*files[i], *files[j])) return false;
  return true;
}

// The data file becomes the saved file, or a saved file
// left by an interrupted rebuild is taken as it is.
bool MoveDataAside(Rebuild& rb) {
  if (FileRename(MakeFileRec(rb.names.data), rb.names.saved)) return true;
  if (FileExists(rb.names.saved)) {
    ResetStatus();
    return true;
  }
  if (!rb.names.separateSave) return Fail(kErrRebuildRename);
  ResetStatus();
  FileDelete(MakeFileRec(rb.names.index));
  ResetStatus();
  // Invariant 2: the data file goes only once its copy is whole and named.
  return CopyFile(rb.names.data, rb.names.copying, false) &&
         FileRename(MakeFileRec(rb.names.copying), rb.names.saved) &&
         FileDelete(MakeFileRec(rb.names.data));
}

// The new files are to hold the saved file's records: they take its
// permission bits before any record is copied, so that a database kept
// from other users (the callers' passwords) stays so. Where the bits
// cannot be given, the files keep those of their create.
void KeepSavedMode(const Rebuild& rb) {
  const std::string saved = platform::HostPath(rb.names.saved);
  for (const std::string& made : {rb.names.data, rb.names.index})
    platform::CopyFileMode(saved, platform::HostPath(made));
}

// The room for one old and one new record must be free; what is free
// beyond that sets the copy's blocks.
bool TakeBuffers(Rebuild& rb) {
  int32_t free = platform::MaxAvail();
  if (free < rb.oldLength || free - rb.oldLength < rb.newLength) return false;
  rb.newRecord.reset(new (std::nothrow) uint8_t[rb.newLength]);
  if (!rb.newRecord) return false;
  std::memset(rb.newRecord.get(), 0, rb.newLength);
  int32_t block = std::min(IsamCopyBlockBytes, (free - rb.oldLength - rb.newLength) / 2);
  rb.readPerBlock = static_cast<uint32_t>(std::max(1, block / rb.oldLength));
  rb.writePerBlock = static_cast<uint32_t>(std::max(1, block / rb.newLength));
  return true;
}

void Progress(Rebuild& rb, int16_t key, int32_t count, int32_t written) {
  IsamProgressProc(key, count, written, rb.newRecord.get(), static_cast<uint16_t>(rb.newLength));
}

// Ends a copy that stopped with error e: the records copied so far are
// written first, so the new data file holds them as after inserts one by
// one.
bool EndCopyWith(Rebuild& rb, RecordAppender& to, int16_t e) {
  ResetStatus();
  to.Flush();
  EndWith(rb, e);
  return false;
}

// The copy: every record the filter keeps goes into the new data file,
// numbered in order as inserts would number them. The saved file is read
// and the new data file written in large blocks; the sync commits them.
bool CopyRecords(Rebuild& rb) {
  rb.saved = MakeFileRec(rb.names.saved);
  FileRecords from(rb.saved, static_cast<uint32_t>(rb.oldLength), rb.readPerBlock);
  RecordAppender to(rb.fb, rb.writePerBlock);
  if (!FileOpen(rb.saved, false, false) || !from.Take() || !to.Take() || !from.Next()) {
    EndWith(rb, IsamErrorNum);
    return false;
  }
  int32_t read = 0, written = 0;
  while (const uint8_t* old = from.Next()) {
    ++read;
    if (rb.filter(old, rb.newRecord.get(), static_cast<uint16_t>(rb.oldLength))) {
      if (!to.Add(rb.newRecord.get())) return EndWith(rb, IsamErrorNum), false;
      ++written;
    }
    if (IsamProgressProc) {
      Progress(rb, 0, read, written);
      if (!IsamSucceeded) return EndCopyWith(rb, to, kErrProgressStopped);
    }
    ResetStatus();
  }
  if (IsamErrorNum != kErrShortRead) return EndCopyWith(rb, to, IsamErrorNum);
  ResetStatus();
  if (!to.Flush()) return EndWith(rb, IsamErrorNum), false;
  BTSyncFileBlock(rb.fb);
  if (IsamSucceeded) MarkUnfinished(rb);  // the sync wrote the marker 0
  if (IsamSucceeded) FileClose(rb.saved);
  if (IsamSucceeded) FileDelete(MakeFileRec(rb.names.saved));
  if (!IsamSucceeded) return EndWith(rb, IsamErrorNum), false;
  rb.copied = true;
  return true;
}

std::string WithoutBlanks(const std::string& name) {
  std::string result;
  for (char c : name.substr(0, kMaxNamePart))
    if (c != ' ') result.push_back(c);
  return result;
}

}  // namespace

RebuildNames SplitRebuildNames(const std::string& name) {
  std::string parts[3];
  int count = 0;
  std::string rest = WithoutBlanks(name);
  for (; count < 3; ++count) {
    size_t semicolon = rest.find(';');
    parts[count] = count < 2 ? rest.substr(0, semicolon) : rest;
    if (semicolon == std::string::npos || count == 2) {
      ++count;
      break;
    }
    rest.erase(0, semicolon + 1);
  }
  std::string data = parts[0];
  std::string index = count >= 2 ? parts[1] : data;
  std::string save = count >= 3 && parts[2] != index ? parts[2] : data;
  RebuildNames n;
  n.data = ForceExtension(data, kDataExtension);
  n.index = ForceExtension(index, kIndexExtension);
  n.saved = ForceExtension(save, kSaveExtension);
  n.copying = ForceExtension(save, kCopyingExtension);
  n.report = ForceExtension(data, kReportExtension);
  n.dia = ForceExtension(data, kDiaExtension);
  n.create = data + ";" + index;
  n.separateSave = save != data;
  return n;
}

bool KeepLiveRecord(const void* oldRecord, void* newRecord, uint16_t oldRecordLength) {
  int32_t status;
  std::memcpy(&status, oldRecord, sizeof status);
  if (status != 0) return false;
  std::memcpy(newRecord, oldRecord, oldRecordLength);
  return true;
}

}  // namespace isam

using namespace isam;

void BTRegenerateFileBlock(const std::string& name, int32_t newRecordLength, int16_t keyCount,
                           const IsamKeyDef keyDefs[100], int32_t oldRecordLength,
                           IsamKeyBuilder keyBuilder, IsamRecordFilter recordFilter) {
  ResetStatus();
  Rebuild rb;
  rb.names = SplitRebuildNames(name);
  rb.newLength = newRecordLength;
  rb.oldLength = oldRecordLength;
  rb.keyCount = keyCount;
  rb.keyBuilder = keyBuilder;
  rb.filter = recordFilter;
  if (newRecordLength > kMaxRebuildRecord || oldRecordLength > kMaxRebuildRecord) {
    SetError(kErrRebuildRecordLength);
    return;
  }
  if (!NamesApart(rb.names)) {
    SetError(kErrRebuildRename);
    return;
  }
  if (!rb.lock.Take(rb.names.data, rb.names.saved, rb.names.dia)) return;
  if (!MoveDataAside(rb)) return;
  // The new data file stays marked by the lock: no station opens it alone
  // before the rebuild does.
  IsamFileRec made;
  CreateFileBlock(rb.names.create, newRecordLength, static_cast<uint16_t>(keyCount), keyDefs,
                  {true, rb.lock.HoldsDia(), &made});
  if (IsamSucceeded) rb.lock.HoldNewData(made);
  if (IsamSucceeded && rb.lock.HoldsDia()) rb.lock.ResetDia();
  if (!IsamSucceeded) return;
  KeepSavedMode(rb);
  OpenFileBlock(rb.fb, rb.names.create, false, false, false, false, rb.lock.HoldsDia(), true);
  if (!IsamSucceeded) {
    MarkUnfinished(rb);
    return;
  }
  MarkUnfinished(rb);
  if (!TakeBuffers(rb)) {
    rb.newRecord.reset();
    BTCloseFileBlock(rb.fb);
    MarkUnfinished(rb);
    SetError(kErrRebuildMemory);
    return;
  }
  if (!CopyRecords(rb)) return;
  KeyPhase keys{rb.fb,        BTLiveRecordCount(rb.fb), keyCount, rb.keyBuilder, rb.newRecord.get(),
                rb.newLength, rb.names.report};
  if (!BuildIndexes(keys)) return EndWith(rb, IsamErrorNum);
  rb.newRecord.reset();
  BTCloseFileBlock(rb.fb);
}

void BTRegenerateDefault(const std::string& name, int32_t recordLength, int16_t keyCount,
                         const IsamKeyDef keyDefs[100], IsamKeyBuilder keyBuilder) {
  BTRegenerateFileBlock(name, recordLength, keyCount, keyDefs, recordLength, keyBuilder,
                        KeepLiveRecord);
}
