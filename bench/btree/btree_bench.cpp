// The engine's B-tree beside SQLite on the same work: insert, locate,
// in-order walk and erase of 10^4, 10^5 and 10^6 random 25-byte keys, one
// unique key with its record number. SQLite keeps the same pairs in an
// index-only table (WITHOUT ROWID, the key as primary key), synchronous
// off, all of a step in one transaction, its page cache as large as the
// engine's pool: the minimal pool of 8 buffers, or the largest pool the
// engine takes (BTInitIsam(0, 0, 0)).
//
// Each benchmark times both on the same keys in the same run and reports
// the engine's time; the counters give both rates (operations per second),
// `ratio`, the engine's rate over SQLite's (above 1: the engine is faster),
// and per operation the engine's file operations (its reads, writes and
// commits, counted by the fault seam) and SQLite's page-cache misses. Every
// timed step starts on files opened afresh, so that both begin with an
// empty cache over files the system has cached.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "isam/btree/btree.h"
#include "isam/isam.h"
#include "platform/fault_injection.h"

namespace {

constexpr int32_t kMinimalPool = IsamMinimalPool;
constexpr int kKeyLength = 25;
constexpr int32_t kRecordLength = 32;
constexpr uint32_t kBufferBytes = 2436;  // one buffer of the engine's pool
constexpr const char* kBase = "B";
constexpr const char* kSqliteFile = "B.sqlite";

std::vector<size_t> Shuffled(size_t n, uint32_t seed) {
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  return order;
}

double Seconds(const std::function<void()>& step) {
  auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The engine with fileblock B holding the key.
class Engine {
 public:
  explicit Engine(bool largePool) : large_(largePool) {
    Start();
    IsamKeyDef defs[100] = {};
    defs[0] = {kKeyLength, 0};
    BTCreateFileBlock(kBase, kRecordLength, 1, defs);
    Open();
  }
  ~Engine() { Stop(); }
  // Closes the fileblock and the engine, and starts both again.
  void Reopen() {
    Stop();
    Start();
    Open();
  }
  bool Ok() const { return fb_ != nullptr; }
  uint32_t PoolBytes() const { return buffers_ * kBufferBytes; }
  void Insert(const std::vector<std::string>& keys) {
    for (size_t i = 0; i < keys.size(); ++i) BTInsertKey(fb_, 1, int32_t(i + 1), keys[i]);
    BTSyncFileBlock(fb_);
  }
  size_t Locate(const std::vector<std::string>& keys, const std::vector<size_t>& order) {
    size_t found = 0;
    for (size_t i : order) {
      int32_t r = 0;
      BTLocateKey(fb_, 1, r, keys[i]);
      found += IsamSucceeded && r == int32_t(i + 1);
    }
    return found;
  }
  size_t Walk() {
    BTResetKeyPath(fb_, 1);
    std::string s;
    int32_t r = 0;
    size_t seen = 0;
    while (isam::NextKey(fb_, 1, s, r)) ++seen;
    return seen;
  }
  void Erase(const std::vector<std::string>& keys, const std::vector<size_t>& order) {
    for (size_t i : order) BTEraseKey(fb_, 1, int32_t(i + 1), keys[i]);
    BTSyncFileBlock(fb_);
  }

 private:
  void Start() {
    int32_t counts = large_ ? BTInitIsam(0, 0, 0) : BTInitIsam(0, kMinimalPool, 8);
    buffers_ = uint32_t(counts >> 16) + uint32_t(counts & 0xFFFF);
  }
  void Open() {
    BTOpenFileBlock(fb_, kBase, false, false, false, false);
    if (!IsamSucceeded) fb_ = nullptr;
  }
  void Stop() {
    if (fb_ != nullptr) BTCloseFileBlock(fb_);
    BTReleaseIsam();
  }

  bool large_;
  FileBlock fb_ = nullptr;
  uint32_t buffers_ = 0;
};

// SQLite with table t(k, r), k the primary key, and no rowid.
class Sqlite {
 public:
  explicit Sqlite(uint32_t cacheBytes) : cacheKiB_(std::max<uint32_t>(cacheBytes / 1024, 1)) {
    Open();
    Exec("CREATE TABLE t(k TEXT PRIMARY KEY, r INTEGER) WITHOUT ROWID");
  }
  ~Sqlite() { sqlite3_close(db_); }
  void Reopen() {
    sqlite3_close(db_);
    Open();
  }
  // Pages read from the file since the last call.
  int CacheMisses() {
    int now = 0, highest = 0;
    sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_MISS, &now, &highest, 1);
    return now;
  }
  void Insert(const std::vector<std::string>& keys) {
    Transaction("INSERT INTO t VALUES(?1, ?2)", [&](sqlite3_stmt* st) {
      for (size_t i = 0; i < keys.size(); ++i) {
        sqlite3_bind_text(st, 1, keys[i].data(), int(keys[i].size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 2, int(i + 1));
        sqlite3_step(st);
        sqlite3_reset(st);
      }
    });
  }
  size_t Locate(const std::vector<std::string>& keys, const std::vector<size_t>& order) {
    size_t found = 0;
    Transaction("SELECT r FROM t WHERE k = ?1", [&](sqlite3_stmt* st) {
      for (size_t i : order) {
        sqlite3_bind_text(st, 1, keys[i].data(), int(keys[i].size()), SQLITE_STATIC);
        found += sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == int(i + 1);
        sqlite3_reset(st);
      }
    });
    return found;
  }
  size_t Walk() {
    size_t seen = 0;
    Transaction("SELECT k, r FROM t ORDER BY k", [&](sqlite3_stmt* st) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        seen += sqlite3_column_bytes(st, 0) > 0;
      }
    });
    return seen;
  }
  void Erase(const std::vector<std::string>& keys, const std::vector<size_t>& order) {
    Transaction("DELETE FROM t WHERE k = ?1", [&](sqlite3_stmt* st) {
      for (size_t i : order) {
        sqlite3_bind_text(st, 1, keys[i].data(), int(keys[i].size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
      }
    });
  }

 private:
  void Open() {
    sqlite3_open(kSqliteFile, &db_);
    Exec("PRAGMA synchronous=OFF");
    Exec("PRAGMA cache_size=-" + std::to_string(cacheKiB_));
  }
  void Exec(const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  void Transaction(const char* sql, const std::function<void(sqlite3_stmt*)>& body) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    Exec("BEGIN");
    body(st);
    Exec("COMMIT");
    sqlite3_finalize(st);
  }

  uint32_t cacheKiB_;
  sqlite3* db_ = nullptr;
};

enum class Step { kInsert, kLocate, kWalk, kErase };

// One step on n keys for both, the trees built (untimed) before it.
struct Times {
  double engine = 0, sqlite = 0;
  double engineReads = 0;  // the engine's counted file operations
  double sqliteReads = 0;  // SQLite's pages read from the file
  bool ok = true;
};

// Counts the engine's file operations through the fault seam, armed so far
// ahead that it never fires: the reads and writes, and the creates,
// deletes, renames and commits; opens, seeks, closes and locks are not
// counted.
double CountedSeconds(double& reads, const std::function<void()>& step) {
  platform::ArmFault("1000000000000:5");
  double seconds = Seconds(step);
  reads = double(platform::FaultCount());
  platform::ArmFault("");
  return seconds;
}

// The timed step itself, on trees built before it.
void Measure(Step step, const std::vector<std::string>& keys, const std::vector<size_t>& order,
             Engine& engine, Sqlite& sqlite, Times& t) {
  const size_t n = keys.size();
  size_t a = n, b = n;
  switch (step) {
    case Step::kInsert:
      t.engine = CountedSeconds(t.engineReads, [&] { engine.Insert(keys); });
      t.sqlite = Seconds([&] { sqlite.Insert(keys); });
      break;
    case Step::kLocate:
      t.engine = CountedSeconds(t.engineReads, [&] { a = engine.Locate(keys, order); });
      t.sqlite = Seconds([&] { b = sqlite.Locate(keys, order); });
      break;
    case Step::kWalk:
      t.engine = CountedSeconds(t.engineReads, [&] { a = engine.Walk(); });
      t.sqlite = Seconds([&] { b = sqlite.Walk(); });
      break;
    case Step::kErase:
      t.engine = CountedSeconds(t.engineReads, [&] { engine.Erase(keys, order); });
      t.sqlite = Seconds([&] { sqlite.Erase(keys, order); });
      break;
  }
  t.ok = t.ok && a == n && b == n;
}

Times RunStep(Step step, size_t n, bool largePool) {
  const std::vector<std::string> keys = bench_support::RandomKeys(n, 1, kKeyLength);
  const std::vector<size_t> order = Shuffled(n, 2);
  bench_support::ScratchFolder folder("btree_bench");
  Engine engine(largePool);
  Sqlite sqlite(engine.PoolBytes());
  Times t;
  t.ok = engine.Ok();
  if (step != Step::kInsert) {
    engine.Insert(keys);
    sqlite.Insert(keys);
    engine.Reopen();
    sqlite.Reopen();
  }
  sqlite.CacheMisses();
  Measure(step, keys, order, engine, sqlite, t);
  t.sqliteReads = sqlite.CacheMisses();
  return t;
}

template <Step step>
void BM_Step(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  const bool largePool = state.range(1) != 0;
  Times total;
  for (auto _ : state) {
    Times t = RunStep(step, n, largePool);
    if (!t.ok) state.SkipWithError("a key was lost");
    state.SetIterationTime(t.engine);
    total.engine += t.engine;
    total.sqlite += t.sqlite;
    total.engineReads += t.engineReads;
    total.sqliteReads += t.sqliteReads;
  }
  const double ops = double(n) * double(state.iterations());
  state.counters["engine_ops_per_s"] = ops / total.engine;
  state.counters["sqlite_ops_per_s"] = ops / total.sqlite;
  state.counters["ratio"] = total.sqlite / total.engine;
  state.counters["engine_file_ops_per_op"] = total.engineReads / ops;
  state.counters["sqlite_page_reads_per_op"] = total.sqliteReads / ops;
}

// range(0): keys; range(1): 0 for the minimal pool of 8, 1 for the large
// pool. The smaller sizes run several times, so that each figure rests on
// about a second of work.
template <int64_t keys, int64_t iterations>
void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"keys", "large_pool"})->Unit(benchmark::kMillisecond)->UseManualTime();
  b->Args({keys, 0})->Args({keys, 1})->Iterations(iterations);
}

#define HALB_STEP(step, name)                                                \
  BENCHMARK(BM_Step<step>)->Name(name)->Apply(Sizes<10000, 20>);  /* 10^4 */ \
  BENCHMARK(BM_Step<step>)->Name(name)->Apply(Sizes<100000, 3>);  /* 10^5 */ \
  BENCHMARK(BM_Step<step>)->Name(name)->Apply(Sizes<1000000, 1>); /* 10^6 */

HALB_STEP(Step::kInsert, "insert")
HALB_STEP(Step::kLocate, "locate")
HALB_STEP(Step::kWalk, "walk")
HALB_STEP(Step::kErase, "erase")

}  // namespace

BENCHMARK_MAIN();
