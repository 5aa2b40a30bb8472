// A fileblock's files opened for reading only, beside whatever else has
// them open: nothing is created, written, cut or deleted, so a copy on a
// read-only medium reads as well as the original.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isam/files/isam_files.h"

namespace isamtool {

// The data file header as stored, before any check.
struct DataHeader {
  int32_t firstFree = -1;
  int32_t freeCount = 0;
  int32_t allocated = 0;
  int32_t recordLength = 0;
  int32_t keyCount = 0;  // the low byte of its field, as the engine reads it
  uint8_t inUse = 0;
};

// One key header as stored, with where its slot lies in every row.
struct KeyHeader {
  int32_t firstFree = -1;
  int32_t freeCount = 0;
  int32_t allocated = 0;
  int32_t pageSize = 0;
  int32_t root = 0;
  uint8_t duplicates = 0;
  int32_t entries = 0;
  int64_t slotOffset = 0;
  uint8_t keyLength = 0;  // 0 when the page size fits no key length
};

struct FileNames {
  std::string data, index, dia, saved;
};
// The engine's names for a fileblock NAME: NAME.DAT, NAME.IX, NAME.DIA and
// the rebuild's saved data file NAME.SAV ("DATA;IDX" names the index apart).
FileNames NamesOf(const std::string& name);

// True when the engine opens the files NAME names as they are written:
// false with `error` set for a NAME with a blank or too long a name, which
// the engine's file names would change.
bool NameKeptByEngine(const std::string& name, std::string& error);

// The base name without folder, for messages ("USRSFIL.DAT").
std::string ShortName(const std::string& path);

class FileblockFiles {
 public:
  FileblockFiles() = default;
  ~FileblockFiles();
  FileblockFiles(const FileblockFiles&) = delete;
  FileblockFiles& operator=(const FileblockFiles&) = delete;

  // Opens the data file and, when its header names keys, the index file.
  // False with `error` set when the data file cannot be opened or holds
  // no header, and for a NAME the engine would change or a file that is
  // not a regular one; a missing index file is left for the check to report.
  bool Open(const std::string& name, std::string& error);
  // True while the data file still bears its name and holds the header
  // and the size it had at the open.
  bool Unchanged() const;

  const FileNames& Names() const { return names_; }
  const DataHeader& Data() const { return data_; }
  uint32_t DataSize() const { return dataSize_; }
  bool HasIndex() const { return index_.IsOpen(); }
  uint32_t IndexSize() const { return indexSize_; }
  // Key k's header (1-based); only the headers that lie inside the file.
  const std::vector<KeyHeader>& Keys() const { return keys_; }
  // The sum of the page sizes of all keys: one row of the index file.
  int64_t RowSize() const { return rowSize_; }

  // Reads `length` bytes at `position`; false when they do not all lie
  // inside the file or the read fails.
  bool ReadData(int64_t position, void* buffer, uint32_t length) const;
  bool ReadIndex(int64_t position, void* buffer, uint32_t length) const;

 private:
  bool ReadKeyHeaders();

  FileNames names_;
  isam_files::IsamFileRec dataFile_, index_;
  uint32_t dataSize_ = 0, indexSize_ = 0;
  uint8_t header_[isam_files::kDataHeaderSize] = {};
  DataHeader data_;
  std::vector<KeyHeader> keys_;
  int64_t rowSize_ = 0;
};

}  // namespace isamtool
