// The fill of a sorted index against the inserts that follow a rebuild:
// an index of N random 25-byte keys is built bottom-up with F items a
// page, then N / 10 new random keys are inserted one by one (the host's
// first inserts after a rebuild) and the fileblock is closed. Counters:
// inserts/s of those inserts, locates/s on the built tree before them,
// and pages of the tree before (pages0) and after (pages1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "isam/fileblock/data_file.h"
#include "isam/fileblock/fileblock.h"
#include "isam/isam.h"
#include "isam/rebuild/rebuild_sorted_index.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kKeyLength = 25;

FileBlock CreateSorted(const std::vector<std::string>& keys, uint16_t fill) {
  for (const char* name : {"F.DAT", "F.IX"}) std::filesystem::remove(name);
  IsamKeyDef defs[100] = {};
  defs[0] = {kKeyLength, 0};
  BTCreateFileBlock("F", 32, 1, defs);
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, "F", false, false, false, false);
  std::vector<isam::SortEntry> entries(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    isam::SortEntry& e = entries[i];
    e.record = static_cast<int32_t>(i + 1);
    e.length = kKeyLength;
    std::memset(e.key, 0, sizeof e.key);
    std::memcpy(e.key, keys[i].data(), kKeyLength);
  }
  std::sort(entries.begin(), entries.end(), isam::SortsBefore);
  isam::MarkModified(fb);
  isam::BuildSortedIndex(fb, 1, entries.data(), static_cast<uint32_t>(entries.size()), fill);
  BTCloseFileBlock(fb);
  BTOpenFileBlock(fb, "F", false, false, false, false);
  return fb;
}

void InsertsAfterRebuild(benchmark::State& state) {
  auto fill = static_cast<uint16_t>(state.range(0));
  auto n = static_cast<size_t>(state.range(1));
  std::vector<std::string> keys = bench_support::RandomKeys(n, 1, kKeyLength),
                           added = bench_support::RandomKeys(n / 10, 2, kKeyLength);
  double insertSeconds = 0, locateSeconds = 0;
  int32_t pagesBefore = 0, pagesAfter = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FileBlock fb = CreateSorted(keys, fill);
    pagesBefore = fb->desc[1].allocated;
    Clock::time_point start = Clock::now();
    for (size_t i = 0; i < n / 10; ++i) {
      int32_t r = 0;
      BTLocateKey(fb, 1, r, keys[(i * 7919) % n]);
    }
    locateSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    state.ResumeTiming();
    start = Clock::now();
    for (size_t i = 0; i < added.size(); ++i)
      BTInsertKey(fb, 1, static_cast<int32_t>(n + i + 1), added[i]);
    BTCloseFileBlock(fb);
    insertSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    BTOpenFileBlock(fb, "F", false, false, false, false);
    pagesAfter = fb->desc[1].allocated;
    BTCloseFileBlock(fb);
    state.ResumeTiming();
  }
  double runs = static_cast<double>(state.iterations());
  state.counters["inserts/s"] = runs * static_cast<double>(n / 10) / insertSeconds;
  state.counters["locates/s"] = runs * static_cast<double>(n / 10) / locateSeconds;
  state.counters["pages0"] = pagesBefore;
  state.counters["pages1"] = pagesAfter;
}

BENCHMARK(InsertsAfterRebuild)
    ->ArgsProduct({{40, 48, 52, 56, 59, 62}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunEngineBenchmarks(argc, argv, "fill_bench");
}
