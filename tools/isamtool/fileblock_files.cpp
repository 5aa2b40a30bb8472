#include "tools/isamtool/fileblock_files.h"

#include <algorithm>
#include <utility>

#include "isam/dos/byte_order.h"
#include "isam/dos/file_names.h"
#include "isam/dos/status.h"
#include "isam/fileblock/fileblock.h"
#include "isam/fileblock/index_page.h"
#include "platform/dos_file.h"
#include "platform/output_file.h"

namespace isamtool {
namespace {

constexpr bool kDenyNone = true;  // other stations keep their access
constexpr bool kReadOnly = true;
constexpr size_t kMaxName = 192;

bool ReadAt(const isam::IsamFileRec& f, uint32_t size, int64_t position, void* buffer,
            uint32_t length) {
  if (!f.IsOpen() || position < 0 || position + length > int64_t{size}) return false;
  if (length == 0) return true;
  bool ok = isam::FileReadAt(f, position, buffer, length);
  isam::ResetStatus();
  return ok;
}

bool OpenForReading(isam::IsamFileRec& f, uint32_t& size) {
  bool ok = isam::FileOpen(f, kDenyNone, kReadOnly) && isam::FileSize(f, size);
  isam::ResetStatus();
  return ok;
}

void Close(isam::IsamFileRec& f) {
  if (f.IsOpen()) isam::FileClose(f);
  isam::ResetStatus();
}

// The key length a page size stands for, 0 when it stands for none.
uint8_t KeyLengthOf(int32_t pageSize) {
  if (pageSize < static_cast<int32_t>(isam::kPageSizeBase)) return 0;
  int32_t rest = pageSize - static_cast<int32_t>(isam::kPageSizeBase);
  if (rest % isam::kMaxItems != 0) return 0;
  int32_t length = rest / isam::kMaxItems;
  if (length < isam::kMinKeyLength || length > isam::kMaxKeyLength) return 0;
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
    why = "is longer than the " + std::to_string(kMaxName) + " characters the engine takes";
  } else {
    FileNames names = NamesOf(name);
    for (const auto& [file, ext] :
         {std::pair{names.data, isam::kDataExtension}, {names.index, isam::kIndexExtension}}) {
      if (!EndsWith(file, std::string(".") + ext))
        why = "makes a file name longer than the " + std::to_string(isam::kMaxFileName) +
              " characters the engine takes";
    }
  }
  if (why.empty()) return true;
  error = "\"" + name + "\" " + why + "; the engine would open another fileblock";
  return false;
}

FileNames NamesOf(const std::string& name) {
  isam::FileBaseNames base = isam::SplitNames(name.substr(0, kMaxName));
  return {isam::ForceExtension(base.data, isam::kDataExtension),
          isam::ForceExtension(base.index, isam::kIndexExtension),
          isam::ForceExtension(base.data, isam::kDiaExtension),
          isam::ForceExtension(base.data, isam::kSaveExtension)};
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
  if (!AllRegular(names_, error)) return false;
  dataFile_ = isam::MakeFileRec(names_.data);
  index_ = isam::MakeFileRec(names_.index);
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
  data_.firstFree = isam::GetInt32(h + isam::kHeaderFirstFree);
  data_.freeCount = isam::GetInt32(h + isam::kHeaderFreeCount);
  data_.allocated = isam::GetInt32(h + isam::kHeaderAllocated);
  data_.recordLength = isam::GetInt32(h + isam::kHeaderRecordLength);
  data_.keyCount = h[isam::kHeaderKeyCount];
  data_.inUse = h[isam::kInUseMarkerOffset];
  if (data_.keyCount > 0 && data_.keyCount <= isam::kMaxKeys && OpenForReading(index_, indexSize_))
    ReadKeyHeaders();
  return true;
}

// Each key's slot follows the one before it, so a page size that fits no
// key length leaves the slots after it unknown: reading stops there.
bool FileblockFiles::ReadKeyHeaders() {
  rowSize_ = 0;
  for (int k = 1; k <= data_.keyCount; ++k) {
    uint8_t h[isam::kKeyHeaderSize];
    if (!ReadIndex(rowSize_, h, sizeof h)) return false;
    KeyHeader key;
    key.firstFree = isam::GetInt32(h + isam::kKeyFirstFree);
    key.freeCount = isam::GetInt32(h + isam::kKeyFreeCount);
    key.allocated = isam::GetInt32(h + isam::kKeyAllocated);
    key.pageSize = isam::GetInt32(h + isam::kKeyPageSize);
    key.root = isam::GetInt32(h + isam::kKeyRoot);
    key.duplicates = h[isam::kKeyDuplicates];
    key.entries = isam::GetInt32(h + isam::kKeyEntryCount);
    key.slotOffset = rowSize_;
    key.keyLength = KeyLengthOf(key.pageSize);
    keys_.push_back(key);
    if (key.keyLength == 0) return false;
    rowSize_ += key.pageSize;
  }
  return true;
}

bool FileblockFiles::Unchanged() const {
  uint8_t h[isam::kDataHeaderSize];
  uint32_t size = 0;
  bool same = platform::DosIsFileNamed(dataFile_.handle, names_.data) &&
              isam::FileSize(dataFile_, size) && size == dataSize_ && ReadData(0, h, sizeof h) &&
              std::equal(h, h + sizeof h, header_);
  isam::ResetStatus();
  return same;
}

bool FileblockFiles::ReadData(int64_t position, void* buffer, uint32_t length) const {
  return ReadAt(dataFile_, dataSize_, position, buffer, length);
}

bool FileblockFiles::ReadIndex(int64_t position, void* buffer, uint32_t length) const {
  return ReadAt(index_, indexSize_, position, buffer, length);
}

}  // namespace isamtool
