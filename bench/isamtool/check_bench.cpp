// isamtool check on caller databases of growing size: the whole check
// (data file, six trees, every record against every index) should grow
// about linearly with the number of callers, each page read once per key.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "bench/support/bench_support.h"
#include "common/caller_rec.h"
#include "isam/isam.h"
#include "tools/isamtool/commands.h"

namespace {

constexpr int32_t kMinimalPool = IsamMinimalPool;

// A caller database of `callers` callers in the current folder.
std::string MakeBase(int callers) {
  static bool started = false;
  if (!started) BTInitIsam(0, kMinimalPool, 0);
  started = true;
  std::string base = "USRSFIL";
  IsamKeyDef defs[100] = {};
  for (int k = 0; k < CallerKeyCount; ++k)
    defs[k] = {CallerKeyDescs[k].KeyLength, CallerKeyDescs[k].AllowDuplicates};
  BTCreateFileBlock(base, CallerRecSize, CallerKeyCount, defs);
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, base, false, false, false, false);
  for (int i = 0; i < callers; ++i) {
    CallerRec rec;
    NewCallerRec(rec);
    rec.Name.Set("CALLER " + std::to_string((int64_t{i} * 7919) % callers));
    rec.Logons = static_cast<int16_t>(i);
    int32_t r = 0;
    BTInsertRecord(fb, r, &rec);
    for (int16_t k = 1; k <= CallerKeyCount; ++k)
      BTInsertKey(fb, static_cast<uint16_t>(k), r, CallerKey(rec, k));
  }
  BTCloseFileBlock(fb);
  return base;
}

void BM_CheckCallers(benchmark::State& state) {
  const int callers = static_cast<int>(state.range(0));
  bench_support::ScratchFolder folder("isamtool_check_bench." + std::to_string(callers));
  const std::string base = MakeBase(callers);
  isamtool::ReadLock noNetwork;
  for (auto _ : state) {
    std::ostringstream out, err;
    int code = isamtool::RunCheck(base, isamtool::RecordKind::kUnknown, noNetwork, out, err);
    if (code != 0) state.SkipWithError("the database is not sound");
  }
  state.SetItemsProcessed(state.iterations() * callers);
}
BENCHMARK(BM_CheckCallers)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
