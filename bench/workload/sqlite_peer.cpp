// SQLite doing the importer's work on the same list: the record's key
// fields and the record itself in a table; for each block, in one durable
// transaction (synchronous=FULL), a look-up of the unique key among the
// rows present at the start, then an UPDATE of the row found or an
// INSERT. Then the rows whose unique key repeats an earlier row's are
// deleted, the indexes of the fileblock are built and the database is
// vacuumed, as the importer's final rebuild does.
//
//   workload_sqlite callers|messages LIST DATABASE journal|wal|index
//
// Prints one line: rows, and the seconds of the import, the duplicate
// removal, the index phase (CREATE INDEX for every key, then VACUUM), the
// whole run, and the process's CPU seconds. `index` runs the index phase
// alone, again, on a database that a run before left (LIST is not read),
// to time it beside the importer's final rebuild.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "bench/workload/workload_kinds.h"

namespace {

using Clock = std::chrono::steady_clock;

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

std::string Columns(const WorkloadKind& w, const char* each) {
  std::string s;
  for (int k = 1; k <= w.keyCount; ++k) s += "k" + std::to_string(k) + each + ", ";
  return s;
}

// The statements of the per-block work.
struct Statements {
  sqlite3_stmt *find = nullptr, *update = nullptr, *insert = nullptr;
  ~Statements() { Finalize(); }
  void Finalize() {
    for (sqlite3_stmt** s : {&find, &update, &insert}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
  }
  bool Prepare(sqlite3* db, const WorkloadKind& w) {
    std::string set, values;
    for (int k = 1; k <= w.keyCount; ++k) {
      set += "k" + std::to_string(k) + " = ?" + std::to_string(k) + ", ";
      values += "?" + std::to_string(k) + ", ";
    }
    std::string n = std::to_string(w.keyCount + 1), r = std::to_string(w.keyCount + 2);
    return sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE k1 = ?1 AND rowid <= ?2 LIMIT 1", -1,
                              &find, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v2(
               db, ("UPDATE t SET " + set + "rec = ?" + n + " WHERE rowid = ?" + r).c_str(), -1,
               &update, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v2(db, ("INSERT INTO t VALUES (" + values + "?" + n + ")").c_str(), -1,
                              &insert, nullptr) == SQLITE_OK;
  }
};

void BindRecord(sqlite3_stmt* s, const WorkloadKind& w, const void* record) {
  for (int k = 1; k <= w.keyCount; ++k) {
    std::string key = w.key(record, static_cast<int16_t>(k)).substr(0, 30);
    sqlite3_bind_blob(s, k, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  }
  sqlite3_bind_blob(s, w.keyCount + 1, record, w.recordLength, SQLITE_STATIC);
}

// One block: look-up, UPDATE or INSERT, in one transaction.
bool Store(sqlite3* db, Statements& st, const WorkloadKind& w, const void* record,
           sqlite3_int64 present) {
  if (!Exec(db, "BEGIN IMMEDIATE")) return false;
  std::string key = w.key(record, 1).substr(0, 30);
  sqlite3_bind_blob(st.find, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st.find, 2, present);
  bool found = sqlite3_step(st.find) == SQLITE_ROW;
  sqlite3_int64 row = found ? sqlite3_column_int64(st.find, 0) : 0;
  sqlite3_reset(st.find);
  sqlite3_stmt* s = found ? st.update : st.insert;
  BindRecord(s, w, record);
  if (found) sqlite3_bind_int64(s, w.keyCount + 2, row);
  bool ok = sqlite3_step(s) == SQLITE_DONE;
  sqlite3_reset(s);
  return Exec(db, "COMMIT") && ok;
}

std::string IndexSql(const WorkloadKind& w) {
  std::string sql;
  for (int k = 1; k <= w.keyCount; ++k) {
    std::string name = "t_k" + std::to_string(k);
    bool unique = !w.keyDefs[static_cast<size_t>(k - 1)].AllowDuplicates;
    sql += "DROP INDEX IF EXISTS " + name + "; CREATE " + (unique ? "UNIQUE " : "") + "INDEX " +
           name + " ON t(k" + std::to_string(k) + "); ";
  }
  return sql;
}

}  // namespace

int main(int argc, char** argv) {
  const WorkloadKind* w = argc == 5 ? FindWorkloadKind(argv[1]) : nullptr;
  std::string mode = argc == 5 ? argv[4] : "";
  if (!w || (mode != "journal" && mode != "wal" && mode != "index")) {
    std::fprintf(stderr,
                 "usage: workload_sqlite callers|messages LIST DATABASE journal|wal|index\n");
    return 2;
  }
  const bool indexOnly = mode == "index";
  Clock::time_point start = Clock::now();
  std::clock_t cpu = std::clock();
  sqlite3* db = nullptr;
  if (sqlite3_open(argv[3], &db) != SQLITE_OK) return 1;
  bool ok = (indexOnly ||
             Exec(db, mode == "wal" ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE")) &&
            Exec(db, "PRAGMA synchronous=FULL") &&
            Exec(db, "CREATE TABLE IF NOT EXISTS t (" + Columns(*w, " BLOB") + "rec BLOB)");
  sqlite3_int64 present = 0;
  Statements st;
  ok = ok && st.Prepare(db, *w);
  if (ok) {
    sqlite3_stmt* max = nullptr;
    sqlite3_prepare_v2(db, "SELECT coalesce(max(rowid), 0) FROM t", -1, &max, nullptr);
    if (sqlite3_step(max) == SQLITE_ROW) present = sqlite3_column_int64(max, 0);
    sqlite3_finalize(max);
  }
  ok = ok && (indexOnly || w->read(argv[2], [&](const void* record) {
         if (!Store(db, st, *w, record, present)) ok = false;
       }));
  double import = Since(start);
  Clock::time_point phase = Clock::now();
  ok = ok && (indexOnly ||
              Exec(db, "DELETE FROM t WHERE rowid NOT IN (SELECT min(rowid) FROM t GROUP BY k1)"));
  double dedup = Since(phase);
  phase = Clock::now();
  ok = ok && Exec(db, IndexSql(*w)) && Exec(db, "VACUUM");
  double index = Since(phase);
  sqlite3_stmt* count = nullptr;
  sqlite3_int64 rows = 0;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &count, nullptr);
  if (sqlite3_step(count) == SQLITE_ROW) rows = sqlite3_column_int64(count, 0);
  sqlite3_finalize(count);
  st.Finalize();
  sqlite3_close(db);
  std::printf("rows=%lld import_s=%.4f dedup_s=%.4f index_s=%.4f wall_s=%.4f cpu_s=%.4f\n",
              static_cast<long long>(rows), import, dedup, index, Since(start),
              double(std::clock() - cpu) / CLOCKS_PER_SEC);
  return ok ? 0 : 1;
}
