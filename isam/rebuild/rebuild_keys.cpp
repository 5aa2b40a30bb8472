// Both builds make the same calls in the same order: for every key K and
// every record R in turn, the key builder for (R, K), for a duplicate the
// report entry, the key builder and an erase for each earlier key and the
// erase of R, then the progress call. The sorted build only gathers the
// entries during that walk and writes index K when the walk ends, also
// when it ends early, so that index K then holds exactly the entries that
// inserting them one by one would have made.
#include "isam/rebuild/rebuild_keys.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/data_file.h"
#include "isam/fileblock/fileblock.h"
#include "isam/rebuild/rebuild.h"
#include "isam/rebuild/rebuild_report.h"
#include "isam/rebuild/rebuild_sorted_index.h"
#include "isam/rebuild/record_blocks.h"
#include "platform/process.h"

namespace isam {

namespace {

constexpr size_t kMaxKeyText = 30;
constexpr uint32_t kReadBlockBytes = 512 * 1024;

struct Run {
  const KeyPhase& p;
  std::unique_ptr<Report> report;
};

// Cut in place: a key a record a key, and no second string for it.
std::string KeyText(const Run& run, int16_t k) {
  std::string text = run.p.keyBuilder(run.p.record, k);
  if (text.size() > kMaxKeyText) text.resize(kMaxKeyText);
  return text;
}

bool IsLiveRecord(const uint8_t* record) {
  int32_t status;
  std::memcpy(&status, record, sizeof status);
  return status == 0;
}

// The progress call for record r; false with 10460 when it stops the rebuild.
bool ProgressGoesOn(const Run& run, int16_t k, int32_t r, int32_t written) {
  if (!IsamProgressProc) return true;
  IsamProgressProc(k, r, written, run.p.record, static_cast<uint16_t>(run.p.recordLength));
  if (IsamSucceeded) return true;
  return Fail(kErrProgressStopped);
}

// Record r repeats a unique key k. It goes to the report, its entries in
// the keys before k are erased, and so is the record. A failed erase would
// leave a record that some indexes miss: it ends the rebuild.
bool RemoveDuplicate(Run& run, int16_t k, int32_t r, const std::string& key) {
  if (!run.report) run.report = std::make_unique<Report>(run.p.reportName);
  ResetStatus();
  if (!run.report->Add(key, k, run.p.record, static_cast<uint32_t>(run.p.recordLength)))
    return false;
  for (int16_t j = 1; j < k; ++j) {
    BTEraseKey(run.p.fb, static_cast<uint16_t>(j), r, KeyText(run, j));
    if (!IsamSucceeded) return false;
  }
  BTEraseRecord(run.p.fb, r);
  return IsamSucceeded;
}

// Index k, its entries inserted one by one in record order.
bool InsertKeys(Run& run, int16_t k) {
  int32_t written = 0;
  for (int32_t r = 1; r <= run.p.count; ++r) {
    BTReadRecord(run.p.fb, r, run.p.record, false);
    if (!IsamSucceeded) return false;
    if (!IsLiveRecord(run.p.record)) continue;
    std::string key = KeyText(run, k);
    if (!key.empty() || IndexEmptyKeys) {
      BTInsertKey(run.p.fb, static_cast<uint16_t>(k), r, key);
      if (IsamSucceeded)
        ++written;
      else if (IsamErrorNum != kErrDuplicateKey || !RemoveDuplicate(run, k, r, key))
        return false;
    }
    if (!ProgressGoesOn(run, k, r, written)) return false;
  }
  return true;
}

// The texts of a unique key seen so far: open addressing over entry
// numbers + 1, 0 marking an empty slot; at most half the slots are used.
class SeenTexts {
 public:
  bool Take(uint32_t count) {
    while (slots_ < 2 * uint64_t{count}) slots_ *= 2;
    table_.reset(new (std::nothrow) uint32_t[slots_]);
    return table_ != nullptr;
  }
  void Clear() { std::memset(table_.get(), 0, slots_ * sizeof(uint32_t)); }
  // True when an earlier entry has entry i's text; else entry i is noted.
  bool Repeats(const SortEntry* entries, uint32_t i) {
    const SortEntry& e = entries[i];
    for (size_t at = Hash(e) & (slots_ - 1);; at = (at + 1) & (slots_ - 1)) {
      if (table_[at] == 0) {
        table_[at] = i + 1;
        return false;
      }
      const SortEntry& seen = entries[table_[at] - 1];
      if (seen.length == e.length && std::memcmp(seen.key, e.key, e.length) == 0) return true;
    }
  }
  static uint64_t BytesFor(uint32_t count) { return 4 * uint64_t{count} * sizeof(uint32_t); }

 private:
  static size_t Hash(const SortEntry& e) {
    uint32_t h = 2166136261u;
    for (uint8_t i = 0; i < e.length; ++i) h = (h ^ e.key[i]) * 16777619u;
    return h ^ (h >> 16);
  }
  size_t slots_ = 16;
  std::unique_ptr<uint32_t[]> table_;
};

// What the sorted build holds for one index at a time.
struct SortBuffers {
  explicit SortBuffers(const KeyPhase& p) : records(p.fb, p.count, kReadBlockBytes) {}
  // False when the free memory cannot hold them.
  bool Take(uint32_t count);

  std::unique_ptr<SortEntry[]> entries;
  uint32_t used = 0;
  SeenTexts seen;
  RecordBlocks records;
};

bool SortBuffers::Take(uint32_t count) {
  uint64_t need = uint64_t{count} * sizeof(SortEntry) + SeenTexts::BytesFor(count) +
                  kReadBlockBytes + kSortedWriteBytes;
  if (need > static_cast<uint64_t>(platform::MaxAvail())) return false;
  entries.reset(new (std::nothrow) SortEntry[count]);
  bool taken = entries && seen.Take(count) && records.Take();
  ResetStatus();
  return taken;
}

// Adds key text `key` of record r; false when a unique key repeats.
bool Gather(SortBuffers& b, const std::string& key, int32_t r, bool unique) {
  SortEntry& e = b.entries[b.used];
  e.record = r;
  e.length = static_cast<uint8_t>(key.size());
  std::memset(e.key, 0, sizeof e.key);
  std::memcpy(e.key, key.data(), key.size());
  if (unique && b.seen.Repeats(b.entries.get(), b.used)) return false;
  ++b.used;
  return true;
}

// The walk over the records for index k, gathering its entries.
bool GatherKey(Run& run, int16_t k, SortBuffers& b) {
  const IsamFileDesc& d = run.p.fb->desc[k];
  int32_t written = 0;
  for (int32_t r = 1; r <= run.p.count; ++r) {
    if (!b.records.Next(run.p.record)) return false;
    if (!IsLiveRecord(run.p.record)) continue;
    std::string key = KeyText(run, k);
    if (!key.empty() || IndexEmptyKeys) {
      if (key.size() > d.keyLength) return Fail(kErrKeyTooLong);
      if (Gather(b, key, r, !d.duplicates))
        ++written;
      else if (!RemoveDuplicate(run, k, r, key))
        return false;
    }
    ResetStatus();
    if (!ProgressGoesOn(run, k, r, written)) return false;
  }
  return true;
}

// Index k sorted and written; a walk that ended early still leaves the
// entries it gathered, and its error.
bool SortKey(Run& run, int16_t k, SortBuffers& b) {
  b.used = 0;
  b.seen.Clear();
  b.records.Restart();
  bool walked = GatherKey(run, k, b);
  int16_t error = IsamErrorNum;
  ResetStatus();
  std::sort(b.entries.get(), b.entries.get() + b.used,
            [](const SortEntry& x, const SortEntry& y) { return SortsBefore(x, y); });
  bool built = b.used == 0 ||
               (MarkModified(run.p.fb) &&
                BuildSortedIndex(run.p.fb, static_cast<uint16_t>(k), b.entries.get(), b.used));
  if (!walked) SetError(error);
  return walked && built;
}

}  // namespace

bool BuildIndexes(const KeyPhase& phase) {
  Run run{phase, nullptr};
  SortBuffers buffers(phase);
  bool sorted = phase.count > 0 && buffers.Take(static_cast<uint32_t>(phase.count));
  bool ok = true;
  for (int16_t k = 1; ok && k <= phase.keyCount; ++k)
    ok = sorted ? SortKey(run, k, buffers) : InsertKeys(run, k);
  if (run.report) run.report->Close();
  return ok;
}

}  // namespace isam
