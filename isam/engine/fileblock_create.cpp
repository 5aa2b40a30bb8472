// BTCreateFileBlock: a new, empty fileblock on disk, left closed.
#include "isam/engine/fileblock_create.h"

#include <memory>
#include <new>

#include "isam/dos/error_numbers.h"
#include "isam/dos/file_names.h"
#include "isam/dos/status.h"
#include "isam/fileblock/data_file.h"
#include "isam/fileblock/index_page.h"
#include "isam/network/operation.h"
#include "isam/network/rebuild_lock.h"
#include "platform/process.h"

namespace isam {
namespace {

// The three checks run in order; the last failing one gives the number.
int16_t CheckArguments(int32_t recordLength, uint16_t keyCount) {
  int16_t error = 0;
  // A record too short together with too many keys reports kErrTooManyKeys; too little memory
  // overrides both.
  if (recordLength < kMinRecordLength) error = kErrRecordTooShort;
  if (keyCount > kMaxKeys) error = kErrTooManyKeys;
  if (platform::MaxAvail() < static_cast<int32_t>(sizeof(IsamFileBlock))) {
    error = kErrNoCreateMemory;
  }
  return error;
}

void DeleteOldFiles(const FileBaseNames& base, bool keepDia) {
  FileDelete(MakeFileRec(ForceExtension(base.index, kIndexExtension)));
  if (!keepDia) FileDelete(MakeFileRec(ForceExtension(base.data, kDiaExtension)));
  FileDelete(MakeFileRec(ForceExtension(base.data, kDataExtension)));
  // Deleting a file that does not exist fails and sets the status, so the results are ignored and
  // the reset lets the create start from a clean status.
  ResetStatus();
}

bool CreateDataFile(FileBlock fb, int32_t recordLength) {
  IsamFileDesc& d = fb->desc[0];
  d.length = recordLength;
  d.headerDirty = true;
  if (!FileCreate(fb->data)) return false;
  // The zeros give the file one full record slot at offset 0 for the header, even where the header
  // is shorter. The open relies on this: it expects room for one record more than the header
  // counts. A failing step leaves the file open for RemoveCreated to close.
  return FileWriteZeros(fb->data, 0, static_cast<uint32_t>(recordLength)) && WriteDataHeader(fb) &&
         FileClose(fb->data);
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

bool CreateIndexFile(FileBlock fb, const IsamKeyDef keyDefs[]) {
  // The keys are defined first because they yield the row size, and a bad key length then fails
  // before an index file is created.
  if (!DefineKeys(fb, keyDefs) || !FileCreate(fb->index)) return false;
  return FileWriteZeros(fb->index, 0, static_cast<uint32_t>(fb->rowSize)) && WriteKeyHeaders(fb) &&
         FileClose(fb->index);
}

// Takes back what a failed create left: open files closed, files deleted.
void RemoveCreated(FileBlock fb) {
  // The quiet close and the direct platform deletes bypass the recording file layer, so the status
  // still reports why the create failed.
  for (IsamFileRec* f : {&fb->data, &fb->index}) FileCloseQuietly(*f);
  platform::DosDelete(fb->index.name);
  platform::DosDelete(fb->data.name);
}

}  // namespace

void CreateFileBlock(const std::string& name, int32_t recordLength, uint16_t keyCount,
                     const IsamKeyDef keyDefs[], bool keepDia) {
  Operation op(nullptr, kCheckNoHandle);
  if (!op.ok()) return;
  if (int16_t error = CheckArguments(recordLength, keyCount); error != 0) return SetError(error);
  FileBaseNames base = SplitNames(name.substr(0, 192));
  // From here on the old data and index files are given up: a later failure, such as a bad key
  // length, does not bring them back.
  DeleteOldFiles(base, keepDia);
  std::unique_ptr<IsamFileBlock> fb(new (std::nothrow) IsamFileBlock());
  if (!fb) return SetError(kErrNoCreateMemory);
  // One descriptor for the data file and one for each key: three keys take four.
  fb->desc.reset(new (std::nothrow) IsamFileDesc[keyCount + 1]);
  if (!fb->desc) return SetError(kErrNoDescriptorMemory);
  fb->keyCount = static_cast<int8_t>(keyCount);
  fb->data = MakeFileRec(ForceExtension(base.data, kDataExtension));
  fb->index = MakeFileRec(ForceExtension(base.index, kIndexExtension));
  bool ok = CreateDataFile(fb.get(), recordLength);
  if (ok && keyCount > 0) ok = CreateIndexFile(fb.get(), keyDefs);
  // The handle never reaches the caller or the open list; the unique_ptr frees it on return,
  // whether the create succeeded or not.
  if (!ok) RemoveCreated(fb.get());
}

}  // namespace isam

// The files are replaced only under the rebuild lock: never while another
// station has the fileblock open or rebuilds it.
void BTCreateFileBlock(const std::string& name, int32_t recordLength, uint16_t keyCount,
                       const IsamKeyDef keyDefs[100]) {
  using namespace isam;
  // Declared outside the block below so that it outlives the create and the reset of the DIA file.
  RebuildLock lock;
  if (IsamInitialised) {
    ResetStatus();
    FileBaseNames base = SplitNames(name.substr(0, 192));
    // When the lock is refused, the return comes before CreateFileBlock has deleted anything.
    if (!lock.Take(ForceExtension(base.data, kDataExtension),
                   ForceExtension(base.data, kSaveExtension),
                   ForceExtension(base.data, kDiaExtension))) {
      return;
    }
  }
  CreateFileBlock(name, recordLength, keyCount, keyDefs, lock.HoldsDia());
  // A held DIA file was kept by the create, so it still has to be reset for the new fileblock;
  // after a failed create it is not reset here.
  if (IsamSucceeded && lock.HoldsDia()) lock.ResetDia();
}
