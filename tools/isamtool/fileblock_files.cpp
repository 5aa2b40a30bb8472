/*
 * Opens a fileblock's data and index files for reading and takes their headers apart. Open checks
 * the name, then the kinds of the files, then reads the data header, whose key count decides
 * whether the index is opened and its key headers read. The sizes taken at the open bound every
 * later read through ReadData and ReadIndex. Unchanged compares the data file with what Open saw,
 * so a caller can tell whether its reads belong together.
 */
#include "tools/isamtool/fileblock_files.h"

#include <algorithm>
#include <utility>

#include "isam/files/isam_files.h"
#include "platform/dos_file.h"
#include "platform/output_file.h"

namespace isamtool {
namespace {

constexpr bool kDenyNone = true;  // other stations keep their access
constexpr bool kReadOnly = true;
constexpr size_t kMaxName = 192;

bool ReadAt(const isam_files::IsamFileRec& f, uint32_t size, int64_t position, void* buffer,
            uint32_t length) {
  // The sum is made in 64 bits, so a position near 4 GB does not wrap. Even a read of no bytes
  // needs an open file and a position within the size.
  if (!f.IsOpen() || position < 0 || position + length > int64_t{size}) return false;
  if (length == 0) return true;
  bool ok = isam_files::FileReadAt(f, position, buffer, length);
  // The result is kept first and the status then reset, so a failed read leaves nothing behind for
  // the next call.
  isam_files::ResetStatus();
  return ok;
}

bool OpenForReading(isam_files::IsamFileRec& f, uint32_t& size) {
  // When the open works but the size cannot be had, this returns false with the file still open;
  // the destructor closes it.
  bool ok = isam_files::FileOpen(f, kDenyNone, kReadOnly) && isam_files::FileSize(f, size);
  isam_files::ResetStatus();
  return ok;
}

void Close(isam_files::IsamFileRec& f) {
  if (f.IsOpen()) isam_files::FileClose(f);
  isam_files::ResetStatus();
}

// The key length a page size stands for, 0 when it stands for none.
uint8_t KeyLengthOf(int32_t pageSize) {
  // The page size is the base plus kMaxItems bytes for each unit of key length: base + 10 *
  // kMaxItems gives 10, and one byte more gives 0.
  if (pageSize < static_cast<int32_t>(isam_files::kPageSizeBase)) return 0;
  int32_t rest = pageSize - static_cast<int32_t>(isam_files::kPageSizeBase);
  if (rest % isam_files::kMaxItems != 0) return 0;
  int32_t length = rest / isam_files::kMaxItems;
  if (length < isam_files::kMinKeyLength || length > isam_files::kMaxKeyLength) return 0;
  return static_cast<uint8_t>(length);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A pipe or a device would hold the read up for ever, or give other bytes
// at every read.
bool AllRegular(const FileNames& names, std::string& error) {
  for (const std::string& file : {names.data, names.index, names.dia, names.saved}) {
    bool link = false;
    platform::PathKind kind = platform::KindOfPath(platform::HostPath(file), link);
    // A missing file passes here: Open reports a missing data file itself, and goes on without the
    // others.
    if (kind == platform::PathKind::kMissing || kind == platform::PathKind::kRegular) continue;
    error = file + ": not a regular file";
    return false;
  }
  return true;
}

}  // namespace

bool NameKeptByEngine(const std::string& name, std::string& error) {
  std::string why;
  if (name.find(' ') != std::string::npos) {
    why = "holds a blank, which the engine drops from its file names";
  } else if (name.size() > kMaxName) {
    // This test must come before NamesOf, which cuts a name at kMaxName and would give the files
    // of the shortened name.
    why = "is longer than the " + std::to_string(kMaxName) + " characters the engine takes";
  } else {
    FileNames names = NamesOf(name);
    for (const auto& [file, ext] : {std::pair{names.data, isam_files::kDataExtension},
                                    {names.index, isam_files::kIndexExtension}}) {
      // A file name cut to the engine's limit loses its end, so a missing extension shows that it
      // was too long.
      if (!EndsWith(file, std::string(".") + ext))
        why = "makes a file name longer than the " + std::to_string(isam_files::kMaxFileName) +
              " characters the engine takes";
    }
  }
  if (why.empty()) return true;
  error = "\"" + name + "\" " + why + "; the engine would open another fileblock";
  return false;
}

// The .DIA and .SAV names follow the data part: "A;B" gives A.DAT, B.IX, A.DIA and A.SAV.
FileNames NamesOf(const std::string& name) {
  isam_files::FileBaseNames base = isam_files::SplitNames(name.substr(0, kMaxName));
  return {isam_files::ForceExtension(base.data, isam_files::kDataExtension),
          isam_files::ForceExtension(base.index, isam_files::kIndexExtension),
          isam_files::ForceExtension(base.data, isam_files::kDiaExtension),
          isam_files::ForceExtension(base.data, isam_files::kSaveExtension)};
}

std::string ShortName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileblockFiles::~FileblockFiles() {
  Close(dataFile_);
  Close(index_);
}

bool FileblockFiles::Open(const std::string& name, std::string& error) {
  if (!NameKeptByEngine(name, error)) return false;
  names_ = NamesOf(name);
  // Must come before the first open, as opening a pipe can already block.
  if (!AllRegular(names_, error)) return false;
  dataFile_ = isam_files::MakeFileRec(names_.data);
  index_ = isam_files::MakeFileRec(names_.index);
  if (!OpenForReading(dataFile_, dataSize_)) {
    error = names_.data + ": cannot be opened for reading";
    return false;
  }
  uint8_t* h = header_;
  if (!ReadData(0, h, sizeof header_)) {
    error = names_.data + ": too short for a data file header (" + std::to_string(dataSize_) +
            " bytes)";
    return false;
  }
  data_.firstFree = isam_files::GetInt32(h + isam_files::kHeaderFirstFree);
  data_.freeCount = isam_files::GetInt32(h + isam_files::kHeaderFreeCount);
  data_.allocated = isam_files::GetInt32(h + isam_files::kHeaderAllocated);
  data_.recordLength = isam_files::GetInt32(h + isam_files::kHeaderRecordLength);
  data_.keyCount = h[isam_files::kHeaderKeyCount];
  data_.inUse = h[isam_files::kInUseMarkerOffset];
  // The result of ReadKeyHeaders is not passed on, so Open succeeds with a damaged index too.
  // Keys() may then hold fewer headers than keyCount says.
  if (data_.keyCount > 0 && data_.keyCount <= isam_files::kMaxKeys &&
      OpenForReading(index_, indexSize_))
    ReadKeyHeaders();
  return true;
}

// Each key's slot follows the one before it, so a page size that fits no
// key length leaves the slots after it unknown: reading stops there.
bool FileblockFiles::ReadKeyHeaders() {
  rowSize_ = 0;
  // rowSize_ serves as the offset of the next slot while it grows: page sizes 500 and 700 put the
  // slots at 0 and 500 and end with a row of 1200.
  for (int k = 1; k <= data_.keyCount; ++k) {
    uint8_t h[isam_files::kKeyHeaderSize];
    if (!ReadIndex(rowSize_, h, sizeof h)) return false;
    KeyHeader key;
    key.firstFree = isam_files::GetInt32(h + isam_files::kKeyFirstFree);
    key.freeCount = isam_files::GetInt32(h + isam_files::kKeyFreeCount);
    key.allocated = isam_files::GetInt32(h + isam_files::kKeyAllocated);
    key.pageSize = isam_files::GetInt32(h + isam_files::kKeyPageSize);
    key.root = isam_files::GetInt32(h + isam_files::kKeyRoot);
    key.duplicates = h[isam_files::kKeyDuplicates];
    key.entries = isam_files::GetInt32(h + isam_files::kKeyEntryCount);
    key.slotOffset = rowSize_;
    key.keyLength = KeyLengthOf(key.pageSize);
    // The key is kept before its length is judged, so a caller can still see the bad page size.
    // That page is not added to rowSize_, which is a full row only when every key was read.
    keys_.push_back(key);
    if (key.keyLength == 0) return false;
    rowSize_ += key.pageSize;
  }
  return true;
}

bool FileblockFiles::Unchanged() const {
  uint8_t h[isam_files::kDataHeaderSize];
  uint32_t size = 0;
  // The size is compared before the header is read again, because ReadData checks its bounds
  // against the size at the open. Only header bytes are compared, not the records.
  bool same = platform::DosIsFileNamed(dataFile_.handle, names_.data) &&
              isam_files::FileSize(dataFile_, size) && size == dataSize_ &&
              ReadData(0, h, sizeof h) && std::equal(h, h + sizeof h, header_);
  isam_files::ResetStatus();
  return same;
}

bool FileblockFiles::ReadData(int64_t position, void* buffer, uint32_t length) const {
  return ReadAt(dataFile_, dataSize_, position, buffer, length);
}

bool FileblockFiles::ReadIndex(int64_t position, void* buffer, uint32_t length) const {
  return ReadAt(index_, indexSize_, position, buffer, length);
}

}  // namespace isamtool
