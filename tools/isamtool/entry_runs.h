// The entries of one index in the order of their record numbers, gathered
// in bounded memory: they are kept in runs, each sorted by record number
// and key; once the memory that all indexes of a check share is used up, a
// run is written to a scratch file (platform/scratch_file.h), and reading
// the entries back merges the runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scratch_file.h"
#include "tools/isamtool/key_check.h"

namespace isamtool {

class EntryRuns;

// The memory the runs of one check share and the file the full runs go to.
class RunSpace {
 public:
  // Memory for the runs by default: a check of a million callers then
  // peaks at about 9 MB; larger runs made it no faster.
  static constexpr size_t kDefaultBytes = size_t{4} << 20;
  // The memory given by ISAMTOOL_SORT_RUN_BYTES (for tests: small runs
  // make small databases spill), kDefaultBytes when it is unset.
  static size_t BytesFromEnvironment();

  explicit RunSpace(size_t bytes) : bytes_(bytes) {}

  // Why the runs stayed in memory or could not be read back; "" when
  // nothing went wrong.
  const std::string& Trouble() const { return trouble_; }

 private:
  friend class EntryRuns;
  platform::ScratchFile* File();  // nullptr when none can be made
  void Fail(const std::string& why);
  void SpillKept();

  size_t bytes_;
  size_t kept_ = 0;  // bytes held by finished runs still in memory
  std::vector<EntryRuns*> keptRuns_;
  platform::ScratchFile file_;
  bool tried_ = false, failed_ = false;
  std::string trouble_;
};

class EntryRuns {
 public:
  explicit EntryRuns(RunSpace& space);
  ~EntryRuns();
  EntryRuns(const EntryRuns&) = delete;
  EntryRuns& operator=(const EntryRuns&) = delete;

  void Add(int32_t record, const std::string& key);
  // Ends the adding: the last run stays in memory while the space allows.
  void Seal();
  // Reading, after Seal: the entries in the order of (record, key), the
  // key's bytes compared unsigned. False at the end or when a run could
  // not be read back (Failed()).
  bool Next(KeyEntry& entry);
  bool Failed() const { return failed_; }

 private:
  friend class RunSpace;
  struct FileRun;
  void SpillSealed();
  bool Room(size_t more);
  void SortBatch();
  void Spill();
  void Release();
  void StartReading();
  bool Fill(size_t run);
  bool Head(size_t cursor, KeyEntry& entry) const;
  bool Advance(size_t cursor);

  RunSpace& space_;
  std::vector<char> arena_;       // record, key length, key bytes, one after another
  std::vector<uint32_t> starts_;  // where each entry begins in arena_
  std::vector<std::unique_ptr<FileRun>> runs_;
  bool kept_ = false, reading_ = false, failed_ = false;
  size_t memoryAt_ = 0;     // the next entry of the run in memory
  std::vector<int> order_;  // cursors as a heap on their heads
  std::vector<KeyEntry> heads_;
};

}  // namespace isamtool
