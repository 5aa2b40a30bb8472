// A SQLite database file with one table, "callers" or "messages": the
// record number, then a column a tag. Every value goes in as a bound
// parameter; only the fixed table and column names are part of the SQL.
// The file is a new one that takes the output's name only once it is
// complete and on the disk (export_target.h): SQLite keeps no rollback
// journal and syncs nothing itself, and all rows go in through one
// prepared statement in one transaction.
#include <sqlite3.h>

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

std::string CreateStatement(RecordKind kind) {
  std::string sql = std::string("CREATE TABLE ") + KindName(kind) + " (record INTEGER PRIMARY KEY";
  for (const FieldName& f : FieldsOf(kind))
    sql += ", " + MemberName(f.tag) + " " + ColumnType(f.kind) + " NOT NULL";
  return sql + ")";
}

std::string InsertStatement(RecordKind kind) {
  std::string sql = std::string("INSERT INTO ") + KindName(kind) + " VALUES (?";
  for (size_t i = 0; i < FieldsOf(kind).size(); ++i) sql += ", ?";
  return sql + ")";
}

class SqliteWriter : public ExportWriter {
 public:
  explicit SqliteWriter(RecordKind kind) : kind_(kind) {}
  ~SqliteWriter() override {
    sqlite3_finalize(insert_);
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

  RecordKind kind_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  std::string name_, failure_;
  // What is bound stays here, unchanged, until the row is stored.
  std::vector<FieldValue> values_;
  std::vector<std::string> texts_;
};

bool SqliteWriter::Open(const std::string& output, std::string& error) {
  name_ = output;
  // One thread uses the connection: no locks around each call.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(output.c_str(), &db_, flags, nullptr) != SQLITE_OK || !Exec(kUnjournaled) ||
      !Exec(CreateStatement(kind_)) || !Exec("BEGIN") ||
      sqlite3_prepare_v2(db_, InsertStatement(kind_).c_str(), -1, &insert_, nullptr) != SQLITE_OK) {
    error = output + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot be created");
    return false;
  }
  return true;
}

void SqliteWriter::Record(int32_t number, const std::vector<uint8_t>& bytes) {
  sqlite3_reset(insert_);
  sqlite3_bind_int64(insert_, 1, number);
  int column = 2;
  values_ = ValuesOf(kind_, bytes);
  texts_.resize(values_.size());
  for (size_t i = 0; i < values_.size(); ++i) {
    const FieldValue& v = values_[i];
    if (v.kind == FieldKind::kText) {
      const std::string& text = IsAscii(v.text) ? v.text : (texts_[i] = PcToUtf8(v.text));
      sqlite3_bind_text(insert_, column, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_int64(insert_, column, v.kind == FieldKind::kFlag ? v.flag : v.number);
    }
    ++column;
  }
  if (sqlite3_step(insert_) != SQLITE_DONE) Remember();
}

// The database is closed before the export puts its file in place.
bool SqliteWriter::Finish(std::string& error) {
  if (failure_.empty() && !Exec("COMMIT")) Remember();
  sqlite3_finalize(insert_);
  insert_ = nullptr;
  if (sqlite3_close(db_) != SQLITE_OK) Remember();
  db_ = nullptr;
  if (failure_.empty()) return true;
  error = name_ + ": " + failure_;
  return false;
}

}  // namespace

std::unique_ptr<ExportWriter> MakeSqliteWriter(RecordKind kind, const std::string& output,
                                               std::string& error) {
  if (IsStandardOutput(output)) {
    error = "the sqlite format needs --output FILE";
    return nullptr;
  }
  auto w = std::make_unique<SqliteWriter>(kind);
  if (!w->Open(output, error)) return nullptr;
  return w;
}

}  // namespace isamtool
