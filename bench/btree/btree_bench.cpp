// Inserts, locates and erases per second on one unique key of length 25,
// for 10,000 and 1,000,000 random keys, with the minimal pool of 8 buffers
// and with the largest pool the engine takes (BTInitIsam(0, 0, 0)). The
// tree is built with the minimal pool; the timed operations start on a
// freshly opened fileblock under the pool measured. Counters: the pool's
// buffer count, the operations timed, and the index file's bytes per key
// with all keys inserted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "isam/isam.h"

namespace {

constexpr int32_t kMinimalPool = 0x40000000;
constexpr int kKeyLength = 25;
constexpr int32_t kRecordLength = 32;
constexpr const char* kBase = "B";
constexpr const char* kIndexName = "B.IX";

std::vector<std::string> RandomKeys(int64_t n, uint32_t seed) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(seed);
  std::vector<std::string> keys(size_t(n), std::string(kKeyLength, ' '));
  for (std::string& key : keys)
    for (char& c : key) c = kChars[random() % (sizeof kChars - 1)];
  return keys;
}

std::vector<size_t> Shuffled(size_t n, uint32_t seed) {
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  return order;
}

// Timed operations of a run with the large pool on 1,000,000 keys: every
// hit walks the buffer ring, so the full run would take hours; the tree is
// built with the minimal pool and this many operations are timed.
constexpr int64_t kLargePoolSample = 10000;

// One engine and a fileblock B with the key, in a fresh folder.
class Bench {
 public:
  Bench() {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / "btree_bench";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    Init(false);
    IsamKeyDef defs[100] = {};
    defs[0] = {kKeyLength, 0};
    BTCreateFileBlock(kBase, kRecordLength, 1, defs);
    Open();
  }
  ~Bench() {
    if (fb_ != nullptr) BTCloseFileBlock(fb_);
    BTReleaseIsam();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // Closes the fileblock and opens it again under a new engine and pool.
  void SwitchPool(bool large) {
    BTCloseFileBlock(fb_);
    BTReleaseIsam();
    Init(large);
    Open();
  }
  bool Ok() const { return ok_; }
  FileBlock Handle() const { return fb_; }
  int Buffers() const { return buffers_; }
  void Insert(const std::vector<std::string>& keys, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) BTInsertKey(fb_, 1, int32_t(i + 1), keys[i]);
    BTSyncFileBlock(fb_);
  }
  double IndexBytes() const { return double(std::filesystem::file_size(dir_ / kIndexName)); }

 private:
  void Init(bool large) {
    int32_t counts = large ? BTInitIsam(0, 0, 0) : BTInitIsam(0, kMinimalPool, 8);
    buffers_ = (counts >> 16) + (counts & 0xFFFF);
  }
  void Open() {
    BTOpenFileBlock(fb_, kBase, false, false, false, false);
    ok_ = IsamSucceeded;
  }

  std::filesystem::path old_;
  std::filesystem::path dir_;
  FileBlock fb_ = nullptr;
  int buffers_ = 0;
  bool ok_ = false;
};

// The number of operations timed in a run.
int64_t Timed(const benchmark::State& state) {
  bool large = state.range(1) != 0;
  return large ? std::min(state.range(0), kLargePoolSample) : state.range(0);
}

void Report(benchmark::State& state, int64_t timed, int buffers, double indexBytes) {
  state.SetItemsProcessed(int64_t(state.iterations()) * timed);
  state.counters["buffers"] = buffers;
  state.counters["timed_ops"] = double(timed);
  state.counters["index_bytes_per_key"] = indexBytes / double(state.range(0));
}

void BM_Insert(benchmark::State& state) {
  const size_t n = size_t(state.range(0)), timed = size_t(Timed(state));
  std::vector<std::string> keys = RandomKeys(int64_t(n), 1);
  double indexBytes = 0;
  int buffers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Bench bench;
      bench.Insert(keys, 0, n - timed);
      bench.SwitchPool(state.range(1) != 0);
      if (!bench.Ok()) state.SkipWithError("no fileblock");
      state.ResumeTiming();
      bench.Insert(keys, n - timed, n);
      state.PauseTiming();
      indexBytes = bench.IndexBytes();
      buffers = bench.Buffers();
    }
    state.ResumeTiming();
  }
  Report(state, int64_t(timed), buffers, indexBytes);
}

void BM_Locate(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  std::vector<std::string> keys = RandomKeys(int64_t(n), 1);
  std::vector<size_t> order = Shuffled(n, 2);
  order.resize(size_t(Timed(state)));
  Bench bench;
  bench.Insert(keys, 0, n);
  bench.SwitchPool(state.range(1) != 0);
  int64_t missing = 0;
  for (auto _ : state) {
    for (size_t i : order) {
      int32_t r = 0;
      BTLocateKey(bench.Handle(), 1, r, keys[i]);
      missing += IsamSucceeded && r == int32_t(i + 1) ? 0 : 1;
    }
  }
  if (missing != 0) state.SkipWithError("a key was not found");
  Report(state, int64_t(order.size()), bench.Buffers(), bench.IndexBytes());
}

void BM_Erase(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  std::vector<std::string> keys = RandomKeys(int64_t(n), 1);
  std::vector<size_t> order = Shuffled(n, 3);
  order.resize(size_t(Timed(state)));
  double indexBytes = 0;
  int buffers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Bench bench;
      bench.Insert(keys, 0, n);
      indexBytes = bench.IndexBytes();
      bench.SwitchPool(state.range(1) != 0);
      buffers = bench.Buffers();
      state.ResumeTiming();
      for (size_t i : order) BTEraseKey(bench.Handle(), 1, int32_t(i + 1), keys[i]);
      BTSyncFileBlock(bench.Handle());
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  Report(state, int64_t(order.size()), buffers, indexBytes);
}

// range(0): keys; range(1): 0 for the minimal pool of 8, 1 for the large pool.
void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"keys", "large_pool"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Insert)->Apply(Sizes)->Args({10000, 0})->Args({10000, 1})->Iterations(5);
BENCHMARK(BM_Insert)->Apply(Sizes)->Args({1000000, 0})->Args({1000000, 1})->Iterations(1);
BENCHMARK(BM_Locate)->Apply(Sizes)->Args({10000, 0})->Args({10000, 1})->Iterations(5);
BENCHMARK(BM_Locate)->Apply(Sizes)->Args({1000000, 0})->Args({1000000, 1})->Iterations(1);
BENCHMARK(BM_Erase)->Apply(Sizes)->Args({10000, 0})->Args({10000, 1})->Iterations(5);
BENCHMARK(BM_Erase)->Apply(Sizes)->Args({1000000, 0})->Args({1000000, 1})->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
