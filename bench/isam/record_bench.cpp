// Record throughput on a fileblock without keys, with the minimal pool of
// 8 buffers: insert, read and rewrite, in records per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "isam/isam.h"

namespace {

// Times the engine's record calls on a throwaway fileblock in a temporary folder. Each benchmark
// works through a Scratch, whose constructor starts the engine and opens the fileblock, so it must
// exist before the first record call. The read and rewrite benchmarks fill and sync the fileblock
// before their timed loop, then cycle through its record numbers.
constexpr int32_t kRecordLength = 312;  // a caller record
constexpr int32_t kRecords = 10000;

// One at a time: the folder name, the current path and the engine are shared by the whole process.
class Scratch {
 public:
  Scratch() {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / "isam_record_bench";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    BTInitIsam(0, IsamMinimalPool, 8);
    std::vector<IsamKeyDef> defs(100, IsamKeyDef{0, 0});
    BTCreateFileBlock("BENCH", kRecordLength, 0, defs.data());
    BTOpenFileBlock(fb_, "BENCH", false, false, false, false);
  }
  // Undoes the constructor in reverse: the fileblock closes while the engine still runs, and the
  // old path is restored before the folder is deleted.
  ~Scratch() {
    BTCloseFileBlock(fb_);
    BTReleaseIsam();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  FileBlock fb() const { return fb_; }

 private:
  std::filesystem::path old_, dir_;
  FileBlock fb_ = nullptr;
};

void Fill(Scratch& s, std::vector<uint8_t>& record) {
  for (int32_t i = 0; i < kRecords; ++i) {
    int32_t n = 0;
    BTInsertRecord(s.fb(), n, record.data());
  }
}

void BM_InsertRecord(benchmark::State& state) {
  std::vector<uint8_t> record(kRecordLength, 0x41);
  std::memset(record.data(), 0, 4);
  for (auto _ : state) {
    state.PauseTiming();
    {
      Scratch s;
      state.ResumeTiming();
      Fill(s, record);
      BTSyncFileBlock(s.fb());
      // Pausing before the scope ends keeps the destructor's close and folder removal out of the
      // time.
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_InsertRecord)->Unit(benchmark::kMillisecond);

void BM_ReadRecord(benchmark::State& state) {
  std::vector<uint8_t> record(kRecordLength, 0x41);
  std::memset(record.data(), 0, 4);
  Scratch s;
  Fill(s, record);
  BTSyncFileBlock(s.fb());
  int32_t n = 0;
  for (auto _ : state) {
    // Runs 1 to kRecords and wraps: 0 gives 1, 9999 gives 10000, 10000 gives 1 again.
    n = n % kRecords + 1;
    BTReadRecord(s.fb(), n, record.data(), false);
    benchmark::DoNotOptimize(record.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadRecord);

void BM_RewriteRecord(benchmark::State& state) {
  std::vector<uint8_t> record(kRecordLength, 0x41);
  std::memset(record.data(), 0, 4);
  Scratch s;
  Fill(s, record);
  BTSyncFileBlock(s.fb());
  int32_t n = 0;
  for (auto _ : state) {
    n = n % kRecords + 1;
    // Keeps the low eight bits, so record 300 gets 44 and neighbouring records differ.
    record[10] = static_cast<uint8_t>(n);
    BTRewriteRecord(s.fb(), n, record.data(), false);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RewriteRecord);

// The importers' pattern: every stored record is synced to disk.
void BM_InsertAndSync(benchmark::State& state) {
  std::vector<uint8_t> record(kRecordLength, 0x41);
  std::memset(record.data(), 0, 4);
  Scratch s;
  for (auto _ : state) {
    int32_t n = 0;
    BTInsertRecord(s.fb(), n, record.data());
    BTSyncFileBlock(s.fb());
  }
  state.SetItemsProcessed(state.iterations());
}
// The fixed count also sets the file's final size, as each pass adds one record.
BENCHMARK(BM_InsertAndSync)->Iterations(2000);

}  // namespace
