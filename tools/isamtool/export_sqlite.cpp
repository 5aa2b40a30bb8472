// A SQLite database file with one table, "callers" or "messages": the
// record number, then a column a tag. Every value goes in as a bound
// parameter; only the fixed table and column names are part of the SQL.
// The file is a new one that takes the output's name only once it is
// complete and on the disk (export_target.h): SQLite keeps no rollback
// journal and syncs nothing itself, and all rows go in in one transaction,
// through one prepared statement of many rows (and one of a single row for
// the last few).
#include <sqlite3.h>

#include "tools/isamtool/export_options.h"
#include "tools/isamtool/export_writer.h"
#include "tools/isamtool/record_fields.h"

namespace isamtool {
namespace {

const char kUnjournaled[] =
    "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE";

constexpr unsigned char kFirstPcCharacter = 0x80;

// Text that is the same in the PC character set and in UTF-8.
bool IsAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= kFirstPcCharacter) return false;
  return true;
}

const char* ColumnType(FieldKind kind) {
  return kind == FieldKind::kText ? "TEXT" : "INTEGER";
}

std::string CreateStatement(const FieldSelection& columns) {
  std::string sql =
      std::string("CREATE TABLE ") + KindName(columns.Kind()) + " (record INTEGER PRIMARY KEY";
  for (const FieldName& f : columns.Fields())
    sql += ", " + MemberName(f.tag) + " " + ColumnType(f.kind) + " NOT NULL";
  return sql + ")";
}

// Rows go in kBatchRows at a time: a row of its own would run the
// statement's whole program, its cursor opened and closed, for each. A
// library built for fewer parameters takes them one by one.
constexpr int kBatchRows = 128;

// An INSERT of `rows` rows.
std::string InsertStatement(const FieldSelection& columns, int rows) {
  std::string row = "(?";
  for (size_t i = 0; i < columns.Fields().size(); ++i) row += ", ?";
  row += ")";
  std::string sql = std::string("INSERT INTO ") + KindName(columns.Kind()) + " VALUES " + row;
  for (int i = 1; i < rows; ++i) sql += ", " + row;
  return sql;
}

// A row waiting to be stored: what is bound stays here, unchanged, until
// its statement has run.
struct PendingRow {
  int32_t number = 0;
  std::vector<FieldValue> values;
  std::vector<std::string> texts;  // texts converted from the PC set
};

class SqliteWriter : public ExportWriter {
 public:
  explicit SqliteWriter(const FieldSelection& columns) : columns_(columns), rows_(kBatchRows) {}
  ~SqliteWriter() override {
    sqlite3_finalize(batch_);
    sqlite3_finalize(single_);
    sqlite3_close(db_);
  }
  bool Open(const std::string& output, std::string& error);
  void Record(int32_t number, const std::vector<uint8_t>& bytes) override;
  bool Finish(std::string& error) override;

 private:
  bool Exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  void Remember() {
    if (failure_.empty()) failure_ = sqlite3_errmsg(db_);
  }
  bool Prepare(int rows, sqlite3_stmt*& statement) {
    return sqlite3_prepare_v2(db_, InsertStatement(columns_, rows).c_str(), -1, &statement,
                              nullptr) == SQLITE_OK;
  }
  int Bind(sqlite3_stmt* statement, int column, PendingRow& row);
  void Store(sqlite3_stmt* statement, int from, int count);

  const FieldSelection& columns_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt *batch_ = nullptr, *single_ = nullptr;
  std::string name_, failure_;
  std::vector<PendingRow> rows_;
  int pending_ = 0, batchRows_ = kBatchRows;
};

bool SqliteWriter::Open(const std::string& output, std::string& error) {
  name_ = output;
  // One thread uses the connection: no locks around each call.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(output.c_str(), &db_, flags, nullptr) != SQLITE_OK || !Exec(kUnjournaled) ||
      !Exec(CreateStatement(columns_)) || !Exec("BEGIN") || !Prepare(1, single_)) {
    error = output + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot be created");
    return false;
  }
  if (!Prepare(kBatchRows, batch_)) batchRows_ = 1;
  return true;
}

// Binds one row from `column` on; returns the column after it.
int SqliteWriter::Bind(sqlite3_stmt* statement, int column, PendingRow& row) {
  sqlite3_bind_int64(statement, column++, row.number);
  row.texts.resize(row.values.size());
  for (size_t i = 0; i < row.values.size(); ++i, ++column) {
    const FieldValue& v = row.values[i];
    if (v.kind == FieldKind::kText) {
      const std::string& text = IsAscii(v.text) ? v.text : (row.texts[i] = PcToUtf8(v.text));
      sqlite3_bind_text(statement, column, text.data(), static_cast<int>(text.size()),
                        SQLITE_STATIC);
    } else {
      sqlite3_bind_int64(statement, column, v.kind == FieldKind::kFlag ? v.flag : v.number);
    }
  }
  return column;
}

void SqliteWriter::Store(sqlite3_stmt* statement, int from, int count) {
  sqlite3_reset(statement);
  int column = 1;
  for (int i = from; i < from + count; ++i) column = Bind(statement, column, rows_[i]);
  if (sqlite3_step(statement) != SQLITE_DONE) Remember();
}

void SqliteWriter::Record(int32_t number, const std::vector<uint8_t>& bytes) {
  PendingRow& row = rows_[pending_++];
  row.number = number;
  row.values = columns_.Values(bytes);
  if (pending_ < batchRows_) return;
  Store(batchRows_ == kBatchRows ? batch_ : single_, 0, batchRows_);
  pending_ = 0;
}

// The database is closed before the export puts its file in place.
bool SqliteWriter::Finish(std::string& error) {
  for (int i = 0; i < pending_; ++i) Store(single_, i, 1);
  pending_ = 0;
  if (failure_.empty() && !Exec("COMMIT")) Remember();
  sqlite3_finalize(batch_);
  sqlite3_finalize(single_);
  batch_ = single_ = nullptr;
  if (sqlite3_close(db_) != SQLITE_OK) Remember();
  db_ = nullptr;
  if (failure_.empty()) return true;
  error = name_ + ": " + failure_;
  return false;
}

}  // namespace

std::unique_ptr<ExportWriter> MakeSqliteWriter(const FieldSelection& columns,
                                               const std::string& output, std::string& error) {
  if (IsStandardOutput(output)) {
    error = "the sqlite format needs --output FILE";
    return nullptr;
  }
  auto w = std::make_unique<SqliteWriter>(columns);
  if (!w->Open(output, error)) return nullptr;
  return w;
}

}  // namespace isamtool
