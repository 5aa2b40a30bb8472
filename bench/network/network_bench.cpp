// The cost of the journal and of the lock between stations:
//  - inserting a caller-sized record with its six keys, journaled against
//    not journaled (operations per second, file commits per operation);
//  - a lock-unlock round trip of the fileblock lock between two processes
//    (open shared, lock, close; then the other station does the same).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "isam/isam.h"
#include "platform/fault_injection.h"

namespace {

constexpr int32_t kMinimalPool = IsamMinimalPool;
constexpr int32_t kRecordLength = 312;  // a caller record

// The caller database's six keys.
std::vector<IsamKeyDef> CallerKeys() {
  std::vector<IsamKeyDef> defs(100, IsamKeyDef{0, 0});
  const uint8_t lengths[] = {25, 20, 18, 10, 10, 10};
  for (int k = 0; k < 6; ++k) defs[k] = IsamKeyDef{lengths[k], static_cast<uint8_t>(k > 0)};
  return defs;
}

std::string KeyText(int k, int i) {
  char text[32];
  std::snprintf(text, sizeof text, "%c%08d", 'A' + k, (i * 7919) % 1000003);
  return text;
}

void BM_InsertWithSixKeys(benchmark::State& state) {
  bool journaled = state.range(0) != 0;
  bench_support::ScratchFolder scratch("isam_network_bench_insert");
  BTInitIsam(0, kMinimalPool, 8);
  std::vector<IsamKeyDef> defs = CallerKeys();
  BTCreateFileBlock("CALLERS", kRecordLength, 6, defs.data());
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, "CALLERS", false, false, journaled, false);
  std::vector<uint8_t> record(kRecordLength, 0x41);
  std::memset(record.data(), 0, 4);
  platform::ArmFault("c999999999999:5");  // counts the commits only
  int i = 0;
  for (auto _ : state) {
    int32_t n = 0;
    BTInsertRecord(fb, n, record.data());
    for (uint16_t k = 1; k <= 6; ++k) BTInsertKey(fb, k, n, KeyText(k, i));
    ++i;
  }
  if (!IsamSucceeded) state.SkipWithError("an engine operation failed");
  double commits = static_cast<double>(platform::FaultCount());
  platform::ArmFault("");
  BTCloseFileBlock(fb);
  BTReleaseIsam();
  state.SetItemsProcessed(state.iterations());
  state.counters["commits_per_op"] =
      benchmark::Counter(commits / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_InsertWithSixKeys)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("journaled")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

bool LockCycle() {
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, "SHARED", false, false, false, true);
  if (!IsamSucceeded) return false;
  BTLockFileBlock(fb);
  bool locked = IsamSucceeded;
  BTCloseFileBlock(fb);
  return locked && IsamSucceeded;
}

// The other station: a lock cycle for every token it receives.
void OtherStation(int in, int out) {
  IsamStationNumber = 2;
  BTInitIsam(2, kMinimalPool, 8);
  char token = 0;
  while (read(in, &token, 1) == 1) {
    char answer = LockCycle() ? 'k' : 'x';
    if (write(out, &answer, 1) != 1) break;
  }
  _exit(0);
}

void BM_LockRoundTripBetweenProcesses(benchmark::State& state) {
  bench_support::ScratchFolder scratch("isam_network_bench_lock");
  std::vector<IsamKeyDef> defs = CallerKeys();
  int toChild[2], toParent[2];
  if (pipe(toChild) != 0 || pipe(toParent) != 0) return state.SkipWithError("pipe");
  IsamStationNumber = 1;
  BTInitIsam(2, kMinimalPool, 8);
  BTCreateFileBlock("SHARED", kRecordLength, 6, defs.data());
  pid_t pid = fork();
  if (pid == 0) {
    BTReleaseIsam();
    close(toChild[1]);
    close(toParent[0]);
    OtherStation(toChild[0], toParent[1]);
  }
  close(toChild[0]);
  close(toParent[1]);
  bool ok = true;
  for (auto _ : state) {
    ok = LockCycle() && ok;
    char token = 't', answer = 0;
    if (write(toChild[1], &token, 1) != 1 || read(toParent[0], &answer, 1) != 1) ok = false;
    ok = ok && answer == 'k';
  }
  close(toChild[1]);
  waitpid(pid, nullptr, 0);
  close(toParent[0]);
  BTReleaseIsam();
  if (!ok) state.SkipWithError("a lock cycle failed");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LockRoundTripBetweenProcesses)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
