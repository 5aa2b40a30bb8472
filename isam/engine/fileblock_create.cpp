// BTCreateFileBlock: a new, empty fileblock on disk, left closed.
//
// Invariants:
//  1. The files are written under names of their own (extensions "DA$" and
//     "IX$"), committed, renamed into place, the index first and the data
//     file last, and then the folder is committed: a power cut at any point
//     leaves no data file (no database) or the whole empty fileblock. An
//     index with no data file beside it but the made data file, whole, is
//     what a cut between the two renames left: the next create completes
//     the rename.
//  2. No data, index or saved file that exists is deleted, cut or replaced:
//     the create fails instead (10140 with DOS code 80, file exists). Two
//     exceptions: a data file too short to hold its header area holds no
//     record, and with no saved file beside it is made anew with its
//     index; and the rebuild, which holds the saved file under its lock,
//     makes the data and index files anew beside it.
//  3. The made data file is held with its exclusive mark from before it is
//     cut until the create ends, and what exists is looked at only then:
//     of two creates at once the second finds the first's database.
#include "isam/engine/fileblock_create.h"

#include <cstring>
#include <memory>
#include <new>

#include "isam/dos/error_numbers.h"
#include "isam/dos/file_names.h"
#include "isam/dos/status.h"
#include "isam/fileblock/data_file.h"
#include "isam/fileblock/index_page.h"
#include "isam/network/network.h"
#include "isam/network/operation.h"
#include "isam/network/rebuild_lock.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace isam {
namespace {

const char kMadeDataExtension[] = "DA$";
const char kMadeIndexExtension[] = "IX$";

struct CreateNames {
  std::string data, index, dia, saved, madeData, madeIndex;
};

CreateNames NamesOf(const std::string& name) {
  FileBaseNames base = SplitNames(name.substr(0, 192));
  return {ForceExtension(base.data, kDataExtension),
          ForceExtension(base.index, kIndexExtension),
          ForceExtension(base.data, kDiaExtension),
          ForceExtension(base.data, kSaveExtension),
          ForceExtension(base.data, kMadeDataExtension),
          ForceExtension(base.index, kMadeIndexExtension)};
}

// What lies where the fileblock is to be.
enum class Found { kNothing, kStub, kHalfMade, kRefused };

// The size of the file `name`, or -1 when it cannot be opened.
int64_t SizeOf(const std::string& name) {
  IsamFileRec f = MakeFileRec(name);
  uint32_t size = 0;
  bool ok = FileOpen(f, true, true) && FileSize(f, size);
  FileCloseQuietly(f);
  ResetStatus();
  return ok ? int64_t{size} : -1;
}

// The made data file, whole: the header of a new fileblock of this layout.
bool MadeDataWhole(FileBlock fb, const IsamFileRec& made) {
  uint32_t size = 0;
  uint8_t found[kDataHeaderSize], expected[kDataHeaderSize];
  EncodeDataHeader(fb, 0, expected);
  bool whole = FileSize(made, size) && size == static_cast<uint32_t>(fb->desc[0].length) &&
               FileReadAt(made, 0, found, kDataHeaderSize) &&
               std::memcmp(found, expected, kDataHeaderSize) == 0;
  ResetStatus();
  return whole;
}

Found LookAtFiles(FileBlock fb, const CreateNames& n, const IsamFileRec& made, bool rebuild) {
  if (rebuild) return Found::kNothing;  // the saved file holds every record
  if (FileExists(n.saved)) return Found::kRefused;
  int64_t data = FileExists(n.data) ? SizeOf(n.data) : -1;
  if (data >= 0) return data < fb->desc[0].length ? Found::kStub : Found::kRefused;
  if (FileExists(n.data)) return Found::kRefused;  // there, but cannot be opened
  if (fb->keyCount == 0 || !FileExists(n.index)) return Found::kNothing;
  bool halfMade = !FileExists(n.madeIndex) && MadeDataWhole(fb, made);
  return halfMade ? Found::kHalfMade : Found::kRefused;
}

// Opens the made data file, creating it when there is none, and takes its
// exclusive mark (invariant 3); tried as the fileblock lock is.
// `created`: it was not there before.
bool TakeMadeData(IsamFileRec& made, const std::string& name, bool& created) {
  for (uint32_t tries = 0; tries <= IsamLockRetries; ++tries) {
    made = MakeFileRec(name);
    bool open = created = FileCreateNew(made);
    if (!open && IsamDosCode == platform::kDosFileExists) {
      ResetStatus();
      open = FileOpen(made, true, false);
    }
    if (!open && IsamErrorNum != kErrFileNotFound) return false;  // gone again: tried anew
    if (open && TakeExclusiveMark(made) && platform::DosIsFileNamed(made.handle, made.name))
      return true;
    FileCloseQuietly(made);
    ResetStatus();
    platform::Delay(IsamLockDelay);
  }
  return Fail(kErrLockBusy);
}

// The made data file cut and written anew: its record 0 with the header.
bool WriteDataFile(FileBlock fb) {
  IsamFileDesc& d = fb->desc[0];
  d.headerDirty = true;
  bool reopened = false;
  return FileSeek(fb->data, 0) && FileWrite(fb->data, nullptr, 0) &&
         FileWriteZeros(fb->data, 0, static_cast<uint32_t>(d.length)) && WriteDataHeader(fb) &&
         FileCommit(fb->data, false, reopened);
}

bool DefineKeys(FileBlock fb, const IsamKeyDef keyDefs[]) {
  fb->rowSize = 0;
  fb->rowsInUse = 0;
  // Descriptor 0 belongs to the data file, so key k uses desc[k] but keyDefs[k - 1].
  for (int k = 1; k <= fb->keyCount; ++k) {
    IsamFileDesc& d = fb->desc[k];
    uint8_t length = keyDefs[k - 1].KeyLength;
    if (length < kMinKeyLength || length > kMaxKeyLength) return Fail(kErrBadKeyLength);
    d.keyLength = length;
    d.duplicates = keyDefs[k - 1].AllowDuplicates != 0;
    d.length = static_cast<int32_t>(PageSizeFor(length));
    // Each key's page starts where the previous one ends: pages of 100 and 200 bytes would get the
    // offsets 0 and 100 and a row size of 300.
    d.slotOffset = fb->rowSize;
    fb->rowSize += d.length;
    d.headerDirty = true;
  }
  return true;
}

bool WriteIndexFile(FileBlock fb) {
  if (fb->keyCount == 0) return true;
  bool reopened = false;
  if (!FileCreate(fb->index)) return false;
  return FileWriteZeros(fb->index, 0, static_cast<uint32_t>(fb->rowSize)) && WriteKeyHeaders(fb) &&
         FileCommit(fb->index, false, reopened) && FileClose(fb->index);
}

bool CommitFolders(FileBlock fb, const CreateNames& n) {
  if (!FileCommitFolder(n.data)) return false;
  return fb->keyCount == 0 || FileCommitFolder(n.index);
}

// Deletes a file of the old fileblock that is to be made anew; one that is
// not there is as good.
bool DeleteOld(const std::string& name) {
  if (FileDelete(MakeFileRec(name)) || IsamErrorNum == kErrFileNotFound) {
    ResetStatus();
    return true;
  }
  return false;
}

// How far a create got, for what a failure takes back.
struct Progress {
  bool holdsMade = false;  // the made data file, with its mark
  bool indexPlaced = false, dataPlaced = false;
};

// Invariant 1: the made files go into place, the data file last.
bool PutInPlace(FileBlock fb, const CreateNames& n, Found found, const CreateWork& work,
                Progress& p) {
  if (found != Found::kHalfMade) {
    if (!WriteDataFile(fb) || !WriteIndexFile(fb)) return false;
    if (!work.keepDia) {
      FileDelete(MakeFileRec(n.dia));
      ResetStatus();
    }
    bool replace = work.rebuild || found == Found::kStub;
    if (replace && !(DeleteOld(n.index) && DeleteOld(n.data))) return false;
    if (fb->keyCount > 0 && !FileRename(fb->index, n.index)) return false;
    p.indexPlaced = fb->keyCount > 0;
  }
  if (!FileRename(fb->data, n.data)) return false;
  fb->data.name = n.data;
  p.dataPlaced = true;
  return CommitFolders(fb, n);
}

// Takes back what a failed create made: the made files, and an index it
// put in place before the data file could follow. Nothing is touched
// while another create holds the made data file.
void RemoveMade(FileBlock fb, const CreateNames& n, const Progress& p) {
  if (p.holdsMade && !p.dataPlaced) {
    if (p.indexPlaced) platform::DosDelete(n.index);
    platform::DosDelete(n.madeIndex);
    platform::DosDelete(n.madeData);
  }
  for (IsamFileRec* f : {&fb->data, &fb->index}) FileCloseQuietly(*f);
}

bool Make(FileBlock fb, const CreateNames& n, const IsamKeyDef keyDefs[], const CreateWork& work,
          Progress& p) {
  bool created = false;
  if (!DefineKeys(fb, keyDefs) || !TakeMadeData(fb->data, n.madeData, created)) return false;
  p.holdsMade = true;
  Found found = LookAtFiles(fb, n, fb->data, work.rebuild);
  if (found == Found::kRefused) {
    p.holdsMade = created;  // one found there may be a half-made create's: it stays
    IsamDosCode = static_cast<int16_t>(platform::kDosFileExists);
    return Fail(kErrDos);
  }
  return PutInPlace(fb, n, found, work, p);
}

}  // namespace

int16_t CheckCreateArguments(int32_t recordLength, uint16_t keyCount, const IsamKeyDef keyDefs[]) {
  int16_t error = 0;
  if (recordLength < kMinRecordLength) error = kErrRecordTooShort;
  if (keyCount > kMaxKeys) error = kErrTooManyKeys;
  if (platform::MaxAvail() < static_cast<int32_t>(sizeof(IsamFileBlock))) {
    error = kErrNoCreateMemory;
  }
  if (error != 0) return error;
  for (uint16_t k = 0; k < keyCount; ++k) {
    uint8_t length = keyDefs[k].KeyLength;
    if (length < kMinKeyLength || length > kMaxKeyLength) return kErrBadKeyLength;
  }
  return 0;
}

void CreateFileBlock(const std::string& name, int32_t recordLength, uint16_t keyCount,
                     const IsamKeyDef keyDefs[], const CreateWork& work) {
  Operation op(nullptr, kCheckNoHandle);
  if (!op.ok()) return;
  if (int16_t error = CheckCreateArguments(recordLength, keyCount, keyDefs); error != 0)
    return SetError(error);
  CreateNames n = NamesOf(name);
  std::unique_ptr<IsamFileBlock> fb(new (std::nothrow) IsamFileBlock());
  if (!fb) return SetError(kErrNoCreateMemory);
  fb->desc.reset(new (std::nothrow) IsamFileDesc[keyCount + 1]);
  if (!fb->desc) return SetError(kErrNoDescriptorMemory);
  fb->keyCount = static_cast<int8_t>(keyCount);
  fb->desc[0].length = recordLength;
  fb->index = MakeFileRec(n.madeIndex);
  Progress p;
  if (!Make(fb.get(), n, keyDefs, work, p)) return RemoveMade(fb.get(), n, p);
  if (work.made != nullptr) {
    *work.made = fb->data;
  } else if (!FileClose(fb->data)) {
    return;
  }
  fb->data.handle = platform::kNoHandle;
}

}  // namespace isam

// The files are made only under the rebuild lock: never while another
// station has the fileblock open or rebuilds it. Arguments that would be
// refused are refused before any file is touched.
void BTCreateFileBlock(const std::string& name, int32_t recordLength, uint16_t keyCount,
                       const IsamKeyDef keyDefs[100]) {
  using namespace isam;
  RebuildLock lock;
  if (IsamInitialised) {
    ResetStatus();
    if (int16_t error = CheckCreateArguments(recordLength, keyCount, keyDefs); error != 0)
      return SetError(error);
    FileBaseNames base = SplitNames(name.substr(0, 192));
    if (!lock.Take(ForceExtension(base.data, kDataExtension),
                   ForceExtension(base.data, kSaveExtension),
                   ForceExtension(base.data, kDiaExtension))) {
      return;
    }
  }
  CreateFileBlock(name, recordLength, keyCount, keyDefs, {false, lock.HoldsDia(), nullptr});
  if (IsamSucceeded && lock.HoldsDia()) lock.ResetDia();
}
