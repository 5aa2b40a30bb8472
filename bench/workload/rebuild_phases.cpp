// The rebuild of a database that an importer left, timed phase by phase
// from the progress calls: the copy of the records, the sync between the
// copy and the keys, each key, and the close. It runs the importer's own
// rebuild call on the database in the current folder.
//
//   workload_rebuild callers|messages
//
// Prints one line: records, copy_s, sync_s, keyK_s for every key, close_s,
// index_s (the keys and the close: what SQLite's index phase compares to),
// wall_s and cpu_s.
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "bench/workload/workload_kinds.h"

namespace {

using Clock = std::chrono::steady_clock;

std::array<Clock::time_point, 8> firstCall, lastCall;
int32_t records = 0;
void NoteProgress(int16_t key, int32_t readOrRecord, int32_t written, const void*, uint16_t) {
  Clock::time_point now = Clock::now();
  auto k = static_cast<size_t>(key);
  if (firstCall[k] == Clock::time_point{}) firstCall[k] = now;
  lastCall[k] = now;
  if (key == 0) records = written;
  (void)readOrRecord;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  const WorkloadKind* w = argc == 2 ? FindWorkloadKind(argv[1]) : nullptr;
  if (!w) {
    std::fprintf(stderr, "usage: workload_rebuild callers|messages\n");
    return 2;
  }
  if (BTInitIsam(0, IsamMinimalPool, 8) == 0 || !IsamSucceeded) return 1;
  IsamProgressProc = NoteProgress;
  std::clock_t cpu = std::clock();
  Clock::time_point start = Clock::now();
  BTRegenerateDefault(w->fileblock, w->recordLength, w->keyCount, w->keyDefs.data(), w->key);
  Clock::time_point end = Clock::now();
  bool ok = IsamSucceeded;
  std::printf("records=%d copy_s=%.4f sync_s=%.4f", records, Seconds(start, lastCall[0]),
              Seconds(lastCall[0], firstCall[1]));
  for (int k = 1; k <= w->keyCount; ++k)
    std::printf(" key%d_s=%.4f", k, Seconds(k == 1 ? firstCall[1] : lastCall[k - 1], lastCall[k]));
  std::printf(" close_s=%.4f index_s=%.4f wall_s=%.4f cpu_s=%.4f\n",
              Seconds(lastCall[w->keyCount], end), Seconds(firstCall[1], end), Seconds(start, end),
              double(std::clock() - cpu) / CLOCKS_PER_SEC);
  BTReleaseIsam();
  return ok ? 0 : 1;
}
