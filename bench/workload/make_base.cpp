// A large database made quickly for the isamtool runs: every block of the
// list stored as a record without keys and without a sync per record, then
// the importer's own rebuild builds the indexes (sorted, in bulk). Beside
// it, SQLite's peer of the same records: the table of sqlite_peer.cpp with
// an index for every key, loaded in one transaction.
//
//   workload_make_base callers|messages LIST SQLITE_DATABASE
//
// The fileblock goes in the current folder. Prints one line: records and
// the seconds of the engine's load, its rebuild and SQLite's load.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/workload/workload_kinds.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kMinimalPool = IsamMinimalPool;
constexpr size_t kMaxStoredKey = 30;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

bool Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
  std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "?");
  sqlite3_free(error);
  return false;
}

bool LoadEngine(const WorkloadKind& w, const std::string& list, int32_t& records) {
  FileBlock fb = nullptr;
  BTCreateFileBlock(w.fileblock, w.recordLength, w.keyCount, w.keyDefs.data());
  if (!IsamSucceeded) return false;
  BTOpenFileBlock(fb, w.fileblock, false, false, false, false);
  if (!IsamSucceeded) return false;
  bool ok = w.read(list, [&](const void* record) {
    int32_t r = 0;
    BTInsertRecord(fb, r, record);
    if (IsamSucceeded) ++records;
  });
  BTCloseFileBlock(fb);
  return ok && IsamSucceeded;
}

std::string PeerSchema(const WorkloadKind& w) {
  std::string columns, indexes;
  for (int k = 1; k <= w.keyCount; ++k) {
    std::string n = std::to_string(k);
    columns += "k" + n + " BLOB, ";
    bool unique = !w.keyDefs[static_cast<size_t>(k - 1)].AllowDuplicates;
    indexes += std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX t_k" + n + " ON t(k" +
               n + "); ";
  }
  return "CREATE TABLE t (" + columns + "rec BLOB); " + indexes;
}

bool LoadPeer(const WorkloadKind& w, const std::string& list, const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  std::string values;
  for (int k = 1; k <= w.keyCount; ++k) values += "?, ";
  bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK && Exec(db, "BEGIN") &&
            Exec(db, PeerSchema(w)) &&
            sqlite3_prepare_v2(db, ("INSERT INTO t VALUES (" + values + "?)").c_str(), -1, &insert,
                               nullptr) == SQLITE_OK;
  // Unique keys that repeat are left out, as the rebuild drops them.
  ok = ok && w.read(list, [&](const void* record) {
    for (int k = 1; k <= w.keyCount; ++k) {
      std::string key = w.key(record, static_cast<int16_t>(k)).substr(0, kMaxStoredKey);
      sqlite3_bind_blob(insert, k, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    }
    sqlite3_bind_blob(insert, w.keyCount + 1, record, w.recordLength, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  });
  sqlite3_finalize(insert);
  ok = ok && Exec(db, "COMMIT");
  sqlite3_close(db);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const WorkloadKind* w = argc == 4 ? FindWorkloadKind(argv[1]) : nullptr;
  if (!w) {
    std::fprintf(stderr, "usage: workload_make_base callers|messages LIST SQLITE_DATABASE\n");
    return 2;
  }
  if (BTInitIsam(0, kMinimalPool, 0) == 0 || !IsamSucceeded) return 1;
  int32_t records = 0;
  Clock::time_point start = Clock::now();
  bool ok = LoadEngine(*w, argv[2], records);
  double load = Since(start);
  start = Clock::now();
  if (ok)
    BTRegenerateDefault(w->fileblock, w->recordLength, w->keyCount, w->keyDefs.data(), w->key);
  ok = ok && IsamSucceeded;
  double rebuild = Since(start);
  BTReleaseIsam();
  start = Clock::now();
  ok = ok && LoadPeer(*w, argv[2], argv[3]);
  std::printf("records=%d load_s=%.2f rebuild_s=%.2f peer_s=%.2f\n", records, load, rebuild,
              Since(start));
  return ok ? 0 : 1;
}
