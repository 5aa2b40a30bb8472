#include "tools/isamtool/entry_runs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace isamtool {
namespace {

// An entry as kept: its record number, its key's length, its key.
constexpr size_t kRecordBytes = sizeof(int32_t);
constexpr size_t kEntryHead = kRecordBytes + 1;
constexpr size_t kMaxKeyBytes = 255;
constexpr size_t kMaxEntry = kEntryHead + kMaxKeyBytes;
constexpr size_t kMinRun = 4096;
constexpr size_t kStartsShare = 5;  // one part in five of a run holds where its entries begin
constexpr size_t kBlock = size_t{64} << 10;  // of the scratch file, read or written at once
const char kRunVariable[] = "ISAMTOOL_SORT_RUN_BYTES";

int32_t RecordAt(const char* entry) {
  int32_t record;
  std::memcpy(&record, entry, kRecordBytes);
  return record;
}

bool EntryBefore(const char* a, const char* b) {
  int32_t ra = RecordAt(a), rb = RecordAt(b);
  if (ra != rb) return ra < rb;
  size_t la = static_cast<uint8_t>(a[kRecordBytes]), lb = static_cast<uint8_t>(b[kRecordBytes]);
  int c = std::memcmp(a + kEntryHead, b + kEntryHead, std::min(la, lb));
  return c != 0 ? c < 0 : la < lb;
}

void Decode(const char* entry, KeyEntry& out) {
  out.first = RecordAt(entry);
  out.second.assign(entry + kEntryHead, static_cast<uint8_t>(entry[kRecordBytes]));
}

size_t EntrySize(const char* entry) {
  return kEntryHead + static_cast<uint8_t>(entry[kRecordBytes]);
}

}  // namespace

size_t RunSpace::BytesFromEnvironment() {
  const char* set = std::getenv(kRunVariable);
  if (set == nullptr || *set == '\0') return kDefaultBytes;
  char* end = nullptr;
  unsigned long long bytes = std::strtoull(set, &end, 10);
  return *end == '\0' && bytes > 0 ? static_cast<size_t>(bytes) : kDefaultBytes;
}

platform::ScratchFile* RunSpace::File() {
  if (!tried_) {
    tried_ = true;
    std::string error;
    if (!file_.Open(error)) Fail(error);
  }
  return failed_ ? nullptr : &file_;
}

void RunSpace::Fail(const std::string& why) {
  failed_ = true;
  if (trouble_.empty()) trouble_ = why;
}

void RunSpace::SpillKept() {
  std::vector<EntryRuns*> runs;
  runs.swap(keptRuns_);
  kept_ = 0;
  for (EntryRuns* r : runs) r->SpillSealed();
}

struct EntryRuns::FileRun {
  int64_t next, end;  // what of the run is still in the file
  std::vector<char> buffer;
  size_t at = 0, filled = 0;
};

EntryRuns::EntryRuns(RunSpace& space) : space_(space) {}

EntryRuns::~EntryRuns() {
  if (!kept_) return;
  auto& kept = space_.keptRuns_;
  kept.erase(std::remove(kept.begin(), kept.end(), this), kept.end());
  space_.kept_ -= arena_.size() + starts_.size() * sizeof(uint32_t);
}

// A run takes, once, all the memory the space has left, which the system
// gives only as it is written.
bool EntryRuns::Room(size_t more) {
  if (arena_.capacity() == 0) {
    if (space_.kept_ > space_.bytes_ / 2) space_.SpillKept();
    size_t bytes = std::max(kMinRun, space_.bytes_ - space_.kept_);
    arena_.reserve(bytes - bytes / kStartsShare);
    starts_.reserve(bytes / kStartsShare / sizeof(uint32_t) + 1);
  }
  return arena_.size() + more <= arena_.capacity() && starts_.size() < starts_.capacity();
}

void EntryRuns::Add(int32_t record, const std::string& key) {
  const size_t length = std::min(key.size(), kMaxKeyBytes);
  // Without a scratch file the runs stay in memory, as large as they grow.
  if (!Room(kEntryHead + length) && !space_.failed_) {
    Spill();
    if (!space_.failed_) Room(kEntryHead + length);
  }
  starts_.push_back(static_cast<uint32_t>(arena_.size()));
  char head[kEntryHead];
  std::memcpy(head, &record, kRecordBytes);
  head[kRecordBytes] = static_cast<char>(length);
  arena_.insert(arena_.end(), head, head + kEntryHead);
  arena_.insert(arena_.end(), key.data(), key.data() + length);
}

void EntryRuns::SortBatch() {
  const char* base = arena_.data();
  std::sort(starts_.begin(), starts_.end(),
            [base](uint32_t a, uint32_t b) { return EntryBefore(base + a, base + b); });
}

void EntryRuns::Spill() {
  if (starts_.empty()) return;
  platform::ScratchFile* file = space_.File();
  if (file == nullptr) return;
  SortBatch();
  auto run = std::make_unique<FileRun>();
  run->next = file->Size();
  std::vector<char> block;
  block.reserve(kBlock + kMaxEntry);
  bool ok = true;
  for (uint32_t s : starts_) {
    const char* e = arena_.data() + s;
    block.insert(block.end(), e, e + EntrySize(e));
    if (block.size() < kBlock) continue;
    ok = ok && file->Append(block.data(), block.size());
    block.clear();
  }
  ok = ok && file->Append(block.data(), block.size());
  if (!ok) {
    space_.Fail("the scratch file in " + platform::ScratchFolder() + " cannot be written");
    return;
  }
  run->end = file->Size();
  runs_.push_back(std::move(run));
  arena_.clear();
  starts_.clear();
}

// A run kept in memory goes to the file after all, to make room.
void EntryRuns::SpillSealed() {
  kept_ = false;
  Spill();
  if (starts_.empty()) Release();
}

void EntryRuns::Release() {
  std::vector<char>().swap(arena_);
  std::vector<uint32_t>().swap(starts_);
}

void EntryRuns::Seal() {
  if (!runs_.empty()) {
    Spill();
    if (starts_.empty()) Release();
  }
  SortBatch();
  if (starts_.empty()) return;
  kept_ = true;
  space_.kept_ += arena_.size() + starts_.size() * sizeof(uint32_t);
  space_.keptRuns_.push_back(this);
}

// Keeps at least one whole entry in the buffer while the run has more.
bool EntryRuns::Fill(size_t r) {
  FileRun& run = *runs_[r];
  size_t left = run.filled - run.at;
  if (left >= kMaxEntry || run.next == run.end) return true;
  std::memmove(run.buffer.data(), run.buffer.data() + run.at, left);
  size_t take = static_cast<size_t>(
      std::min<int64_t>(run.end - run.next, static_cast<int64_t>(run.buffer.size() - left)));
  if (!space_.file_.ReadAt(run.next, run.buffer.data() + left, take)) {
    failed_ = true;
    space_.Fail("the scratch file in " + platform::ScratchFolder() + " cannot be read back");
    return false;
  }
  run.next += static_cast<int64_t>(take);
  run.at = 0;
  run.filled = left + take;
  return true;
}

// Cursor c is file run c, or the run in memory after the file runs.
bool EntryRuns::Head(size_t c, KeyEntry& entry) const {
  if (c == runs_.size()) {
    if (memoryAt_ == starts_.size()) return false;
    Decode(arena_.data() + starts_[memoryAt_], entry);
    return true;
  }
  const FileRun& run = *runs_[c];
  if (run.at == run.filled) return false;
  Decode(run.buffer.data() + run.at, entry);
  return true;
}

bool EntryRuns::Advance(size_t c) {
  if (c == runs_.size()) {
    ++memoryAt_;
  } else {
    FileRun& run = *runs_[c];
    run.at += EntrySize(run.buffer.data() + run.at);
    if (!Fill(c)) return false;
  }
  return Head(c, heads_[c]);
}

// The read buffers of all runs share the space too: many small runs get
// small buffers, each still holding two whole entries.
void EntryRuns::StartReading() {
  reading_ = true;
  const size_t buffer =
      std::clamp(space_.bytes_ / std::max<size_t>(1, runs_.size()), 2 * kMaxEntry, kBlock);
  for (auto& run : runs_) run->buffer.resize(buffer);
  heads_.resize(runs_.size() + 1);
  for (size_t c = 0; c <= runs_.size(); ++c) {
    if ((c == runs_.size() || Fill(c)) && Head(c, heads_[c])) order_.push_back(static_cast<int>(c));
  }
  std::make_heap(order_.begin(), order_.end(),
                 [this](int a, int b) { return heads_[b] < heads_[a]; });
}

bool EntryRuns::Next(KeyEntry& entry) {
  if (!reading_) StartReading();
  if (failed_ || order_.empty()) return false;
  auto later = [this](int a, int b) { return heads_[b] < heads_[a]; };
  std::pop_heap(order_.begin(), order_.end(), later);
  const int c = order_.back();
  entry = heads_[c];
  if (Advance(static_cast<size_t>(c)))
    std::push_heap(order_.begin(), order_.end(), later);
  else
    order_.pop_back();
  return !failed_;
}

}  // namespace isamtool
