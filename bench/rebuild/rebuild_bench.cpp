// The rebuild of whole fileblocks of caller-sized and message-sized
// records: records per second of the copy phase and of every key phase,
// timed from the progress procedure, at several record counts.
//
// Counters: copy/s and keyN/s are records per second of each phase;
// flush_ms is the time between the copy and the first key (the new data
// file synced, the saved file deleted), close_ms the time from the last
// progress call to the end.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "isam/isam.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr size_t kFieldWidth = 31;  // length byte and 30 characters
constexpr size_t kFirstField = 4;   // after the record status

// A workload: record length and the key definitions of one fileblock.
struct Workload {
  int32_t recLen;
  std::vector<IsamKeyDef> keys;
  // Key k of record i (0-based), at most as long as key k's length.
  std::string (*keyText)(uint32_t i, int k);
};

uint32_t Scramble(uint32_t i, uint32_t salt) {
  uint32_t x = (i + salt) * 2654435761u;  // odd multiplier: a bijection
  return x ^ (x >> 15);
}

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Caller keys: a unique name in random order, then fields that repeat.
std::string CallerKey(uint32_t i, int k) {
  switch (k) {
    case 1:
      return "CALLER " + Hex(i * 2654435761u, 8);
    case 2:
      return "CITY " + std::to_string(Scramble(i, 2) % 500);
    case 3:
      return "19" + std::to_string(40 + Scramble(i, 3) % 60) + "-" + Hex(Scramble(i, 4) % 256, 2);
    default:
      return std::to_string(Scramble(i, static_cast<uint32_t>(k)) % 10000);
  }
}

// Message keys: the message number in order, and a unique date key.
std::string MessageKey(uint32_t i, int k) {
  if (k == 1) return Hex(i, 10);
  return "1993" + Hex(i * 2654435761u, 8) + "AB";
}

const Workload kCallers = {312, {{25, 0}, {20, 1}, {18, 1}, {10, 1}, {10, 1}, {10, 1}}, CallerKey};
const Workload kMessages = {2170, {{10, 0}, {15, 0}}, MessageKey};

std::string FieldKey(const void* record, int16_t keyNumber) {
  const auto* b = static_cast<const uint8_t*>(record) + kFirstField +
                  static_cast<size_t>(keyNumber - 1) * kFieldWidth;
  return std::string(reinterpret_cast<const char*>(b + 1), b[0]);
}

Bytes DataFile(const Workload& w, uint32_t count) {
  size_t len = static_cast<size_t>(w.recLen);
  Bytes file(len * (count + 1), 0);
  std::mt19937 fill(7);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* record = &file[len * (i + 1)];
    for (size_t b = kFirstField + w.keys.size() * kFieldWidth; b < len; ++b)
      record[b] = static_cast<uint8_t>('A' + fill() % 26);
    for (size_t k = 1; k <= w.keys.size(); ++k) {
      std::string text = w.keyText(i, static_cast<int>(k));
      uint8_t* field = record + kFirstField + (k - 1) * kFieldWidth;
      field[0] = static_cast<uint8_t>(text.size());
      std::copy(text.begin(), text.end(), field + 1);
    }
  }
  return file;
}

// Times of the first and last progress call of every phase (0 = copy,
// k = key k).
std::array<Clock::time_point, 8> firstCall, lastCall;
void NoteProgress(int16_t key, int32_t readOrRecord, int32_t, const void*, uint16_t) {
  Clock::time_point now = Clock::now();
  if (readOrRecord == 1) firstCall[static_cast<size_t>(key)] = now;
  lastCall[static_cast<size_t>(key)] = now;
}

void WriteFile(const Bytes& bytes) {
  for (const char* name : {"BENCH.DAT", "BENCH.IX", "BENCH.SAV", "BENCH.MSG"})
    std::filesystem::remove(name);
  std::ofstream out("BENCH.DAT", std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void Rebuild(benchmark::State& state, const Workload& w) {
  uint32_t count = static_cast<uint32_t>(state.range(0));
  Bytes file = DataFile(w, count);
  std::vector<IsamKeyDef> defs(100, IsamKeyDef{0, 0});
  std::copy(w.keys.begin(), w.keys.end(), defs.begin());
  size_t keyCount = w.keys.size();
  std::vector<double> phase(keyCount + 1, 0.0);
  double flush = 0, close = 0;
  IsamProgressProc = NoteProgress;
  for (auto _ : state) {
    state.PauseTiming();
    WriteFile(file);
    state.ResumeTiming();
    Clock::time_point start = Clock::now();
    BTRegenerateDefault("BENCH", w.recLen, static_cast<int16_t>(keyCount), defs.data(), FieldKey);
    Clock::time_point end = Clock::now();
    if (!IsamSucceeded) {
      state.SkipWithError(("rebuild failed with " + std::to_string(IsamErrorNum)).c_str());
      break;
    }
    phase[0] += Seconds(start, lastCall[0]);
    flush += Seconds(lastCall[0], firstCall[1]);
    phase[1] += Seconds(firstCall[1], lastCall[1]);
    for (size_t k = 2; k <= keyCount; ++k) phase[k] += Seconds(lastCall[k - 1], lastCall[k]);
    close += Seconds(lastCall[keyCount], end);
  }
  IsamProgressProc = nullptr;
  double records = static_cast<double>(count) * static_cast<double>(state.iterations());
  state.counters["copy/s"] = records / phase[0];
  for (size_t k = 1; k <= keyCount; ++k)
    state.counters["key" + std::to_string(k) + "/s"] = records / phase[k];
  state.counters["flush_ms"] = 1000 * flush / static_cast<double>(state.iterations());
  state.counters["close_ms"] = 1000 * close / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(records));
  state.SetBytesProcessed(static_cast<int64_t>(records) * w.recLen);
}

void CallerRebuild(benchmark::State& state) {
  Rebuild(state, kCallers);
}
void MessageRebuild(benchmark::State& state) {
  Rebuild(state, kMessages);
}

BENCHMARK(CallerRebuild)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(MessageRebuild)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunEngineBenchmarks(argc, argv, "rebuild_bench");
}
