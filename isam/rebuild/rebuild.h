// The rebuild of a fileblock from its data file alone.
#pragma once

#include <cstdint>
#include <string>

namespace isam {

// While true, a record whose key text is empty still gets its entry.
constexpr bool IndexEmptyKeys = true;

// The copy reads the saved file and writes the new data file in blocks of
// this many bytes each (less when the free memory is short, one record at
// least). A built-in setting; tests lower it so that a small file spans
// many blocks.
extern int32_t IsamCopyBlockBytes;

// The four files of a rebuild, from the name "data[;index[;save]]".
struct RebuildNames {
  std::string data;     // data file, extension DAT
  std::string index;    // index file, extension IX
  std::string saved;    // the old data file while the rebuild runs, SAV
  std::string copying;  // a copy to a separate save file until it is complete
  std::string report;   // the report of removed duplicates, MSG
  std::string dia;      // the fileblock's DIA file, which the create deletes
  std::string create;   // the fileblock name for create and open: data;index
  bool separateSave;    // the saved file lies apart from the data file
};
RebuildNames SplitRebuildNames(const std::string& name);

// The default record filter: copies a live record, passes over an erased one.
bool KeepLiveRecord(const void* oldRecord, void* newRecord, uint16_t oldRecordLength);

}  // namespace isam
