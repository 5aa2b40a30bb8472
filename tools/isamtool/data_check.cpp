#include "tools/isamtool/data_check.h"

#include <algorithm>
#include <string>

#include "isam/files/isam_files.h"
#include "tools/isamtool/progress.h"

namespace isamtool {
namespace {

std::string Where(const FileblockFiles& files) {
  return ShortName(files.Names().data);
}

std::string RecordAt(const FileblockFiles& files, int64_t n) {
  return Where(files) + " record " + std::to_string(n);
}

void CheckMarker(const FileblockFiles& files, Report& report) {
  uint8_t marker = files.Data().inUse;
  if (marker == isam_files::kInUse)
    report.Problem(Where(files),
                   "in-use marker is 1: changes were not flushed, the indexes cannot be trusted "
                   "(the fileblock must be rebuilt)");
  else if (marker != isam_files::kNotInUse)
    report.Problem(Where(files), "in-use marker is " + std::to_string(marker) + ", not 0 or 1");
}

// The header's counts against each other and against the file's size.
// Bytes past the allocated records are left by an insert that was rolled
// back; the engine writes over them, so they are only noted.
void CheckCounts(const FileblockFiles& files, DataFacts& facts, Report& report) {
  const DataHeader& h = files.Data();
  int64_t length = h.recordLength;
  int64_t size = files.DataSize();
  // The header area takes the place of record 0, so one is taken off: 1000 bytes with 100-byte
  // records hold records 1 to 9. An empty file would give -1, hence the floor of 0. CheckDataFile
  // has turned away too short a record length before this division.
  facts.recordsInFile = static_cast<int32_t>(std::max<int64_t>(0, size / length - 1));
  bool partial = size % length != 0;
  // A broken tail is a problem only inside the allocated records. With 100-byte records and 950
  // bytes the quotient is 9: with 9 allocated, record 9 is cut short; with 8 allocated, the tail
  // lies past the last record and is only noted below.
  if (partial && size / length <= h.allocated)
    report.Problem(Where(files), "the file ends inside record " + std::to_string(size / length) +
                                     " (" + std::to_string(size) + " bytes are not whole " +
                                     std::to_string(length) + "-byte records)");
  if (h.allocated < 0)
    report.Problem(Where(files), "the header gives " + std::to_string(h.allocated) + " records");
  else if (h.allocated > facts.recordsInFile)
    report.Problem(Where(files), "the header names record " + std::to_string(h.allocated) +
                                     ", past the end of the file (it holds " +
                                     std::to_string(facts.recordsInFile) + " records)");
  else if (h.allocated < facts.recordsInFile || partial)
    report.Note(Where(files) + " holds bytes past its " + std::to_string(h.allocated) +
                " allocated records (left by an operation rolled back; not in use)");
  // A negative allocated count is reported above, so the free count is not compared with it as
  // well.
  if (h.freeCount < 0 || (h.allocated >= 0 && h.freeCount > h.allocated))
    report.Problem(Where(files), "free count " + std::to_string(h.freeCount) + " of " +
                                     std::to_string(h.allocated) + " records");
  // The smaller count bounds both later stages: 12 allocated records with 9 in the file give 9.
  facts.readable = std::max(0, std::min(h.allocated, facts.recordsInFile));
}

// Follows the links from the first free record; stops at a link outside
// the readable records or at a record met before (a cycle).
void WalkFreeChain(const FileblockFiles& files, DataFacts& facts, Report& report) {
  const DataHeader& h = files.Data();
  facts.free.assign(static_cast<size_t>(facts.readable) + 1, false);
  int32_t from = 0;
  for (int32_t n = h.firstFree; n != isam_files::kNoFree;) {
    std::string where = from == 0 ? Where(files) + " header" : RecordAt(files, from);
    if (n < 1 || n > facts.readable) {
      report.Problem(where, "free chain links to record " + std::to_string(n) +
                                ", outside the records 1 to " + std::to_string(facts.readable));
      return;
    }
    if (facts.free[n]) {
      report.Problem(where, "free chain links back to record " + std::to_string(n) + " (a cycle)");
      return;
    }
    facts.free[n] = true;
    ++facts.freeWalked;
    uint8_t link[4];
    if (!files.ReadData(int64_t{n} * h.recordLength, link, sizeof link)) {
      report.Problem(RecordAt(files, n), "cannot be read");
      return;
    }
    from = n;
    n = isam_files::GetInt32(link);
  }
  if (facts.freeWalked != h.freeCount)
    report.Problem(Where(files), "the free chain holds " + std::to_string(facts.freeWalked) +
                                     " records, the header counts " + std::to_string(h.freeCount));
}

}  // namespace

DataFacts CheckDataHeader(const FileblockFiles& files, Report& report) {
  DataFacts facts;
  const DataHeader& h = files.Data();
  CheckMarker(files, report);
  if (h.keyCount > isam_files::kMaxKeys)
    report.Problem(Where(files), "the header gives " + std::to_string(h.keyCount) +
                                     " keys, more than " + std::to_string(isam_files::kMaxKeys));
  if (h.recordLength < isam_files::kMinRecordLength) {
    report.Problem(Where(files), "record length " + std::to_string(h.recordLength) + " is below " +
                                     std::to_string(isam_files::kMinRecordLength));
    return facts;
  }
  facts.recordsReadable = true;
  CheckCounts(files, facts, report);
  return facts;
}

DataFacts CheckDataFile(const FileblockFiles& files, Report& report) {
  DataFacts facts = CheckDataHeader(files, report);
  if (facts.recordsReadable) WalkFreeChain(files, facts, report);
  return facts;
}

namespace {

// Records are read in blocks of about this many bytes.
constexpr int64_t kBlockBytes = int64_t{1} << 20;

// Reads records `first` to `last` into `block`; where the block cannot be
// read at once, each record is read on its own and those that fail are
// marked in `unread`.
void ReadBlock(const FileblockFiles& files, int32_t first, int32_t last,
               std::vector<uint8_t>& block, std::vector<bool>& unread) {
  const int64_t length = files.Data().recordLength;
  const int32_t count = last - first + 1;
  unread.assign(static_cast<size_t>(count), false);
  if (files.ReadData(first * length, block.data(), static_cast<uint32_t>(count * length))) return;
  for (int32_t i = 0; i < count; ++i)
    unread[i] = !files.ReadData((first + i) * length, block.data() + i * length,
                                static_cast<uint32_t>(length));
}

// Every record in record order, in blocks; with `report`, what makes a
// record off the free chain unusable is reported and the live ones counted.
void ReadLive(const FileblockFiles& files, DataFacts& facts, Report* report, const char* label,
              const LiveRecord& live) {
  // The buffers are taken only for records the file holds: a header may
  // state any record length, a file of records bounds it.
  if (!facts.recordsReadable || facts.readable == 0) return;
  const int32_t length = files.Data().recordLength;
  const int32_t perBlock =
      static_cast<int32_t>(std::clamp<int64_t>(kBlockBytes / length, 1, facts.readable));
  std::vector<uint8_t> block(static_cast<size_t>(perBlock) * length), bytes(length);
  std::vector<bool> unread;
  Progress progress(ShortName(files.Names().data) + " " + label, facts.readable);
  for (int32_t first = 1; first <= facts.readable; first += perBlock) {
    const int32_t last = std::min(facts.readable, first + (perBlock - 1));
    ReadBlock(files, first, last, block, unread);
    for (int32_t n = first; n <= last; ++n) {
      progress.Step(n);
      if (facts.free[n]) continue;
      if (unread[n - first]) {
        if (report) report->Problem(RecordAt(files, n), "cannot be read");
        continue;
      }
      const uint8_t* at = block.data() + static_cast<size_t>(n - first) * length;
      int32_t status = isam_files::GetInt32(at);
      if (status != 0) {
        if (report)
          report->Problem(RecordAt(files, n), "status " + std::to_string(status) +
                                                  ", but the record is not on the free chain");
        continue;
      }
      if (report) ++facts.live;
      std::copy(at, at + length, bytes.begin());
      live(n, bytes);
    }
  }
}

}  // namespace

void ForEachLiveRecord(const FileblockFiles& files, DataFacts& facts, Report& report,
                       const LiveRecord& live) {
  facts.live = 0;
  ReadLive(files, facts, &report, "records", live);
}

void ForEachLiveRecordAgain(const FileblockFiles& files, DataFacts& facts, const char* label,
                            const LiveRecord& live) {
  ReadLive(files, facts, nullptr, label, live);
}

}  // namespace isamtool
