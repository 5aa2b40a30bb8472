// The export options for spreadsheets and for lists handed on: each shapes
// the columns or the text as asked, and one that does not fit the format,
// or names a field the records do not have, is refused before anything
// is written.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>

#include "common/caller_rec.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/isamtool/caller_base.h"
#include "tests/tools/isamtool/isamtool_run.h"

namespace isamtool_test {
namespace {

// The stored caller begins one record length into the data file, so the setup reads and patches it
// at this offset.
constexpr size_t kFirstRecord = kCallerRecordSize;

class IsamtoolExportOptions : public ::testing::Test {
 protected:
  // One caller whose name reads as a formula and keeps trailing blanks,
  // with a password of digits and a city between blanks.
  void SetUp() override {
    StartEngine();
    ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 1));
    // The record is changed in the file's bytes and not through the engine, so USRSFIL.IX stays as
    // MakeCallerBase left it. The rest of the data file is written back unchanged.
    std::string data = halbtest::ReadFile(dir / "USRSFIL.DAT");
    CallerRec rec;
    std::memcpy(&rec, data.data() + kFirstRecord, sizeof rec);
    rec.Name.Set("=1+1  ");
    rec.City.Set("  BAD EMS  ");
    // The leading zero shows whether the digits stay text: read as a number, the password would
    // come out as 7684.
    rec.Password.Set("07684");
    rec.Security = 10;
    std::memcpy(data.data() + kFirstRecord, &rec, sizeof rec);
    halbtest::WriteFile(dir / "USRSFIL.DAT", data);
  }
  halbtest::RunResult Export(std::vector<std::string> options) {
    // The command words go in front, so {"-f", "csv"} runs as: export callers -f csv.
    options.insert(options.begin(), {"export", "callers"});
    return RunIsamtool(dir.Path(), options);
  }
  halbtest::ScratchFolder dir;
};

// One run: its options, the texts its standard output must hold, and those that may appear nowhere
// in it.
struct Shaped {
  std::vector<std::string> options;
  std::vector<std::string> present, absent;
};

TEST_F(IsamtoolExportOptions, EachOptionShapesTheOutput) {
  const std::string bom = "\xEF\xBB\xBF";
  // A leading newline in a text ties it to the start of a row, so "\n=1+1" cannot match inside the
  // "'=1+1" that --safe writes. The two blanks refused under --trim cover the whole output, not
  // the name alone. Field names are taken in either case and keep the order asked for:
  // name,PASSWORD,City gives the header NAME,PASSWORD,CITY.
  const Shaped cases[] = {
      {{"-f", "csv"}, {"=1+1  ,", ",  BAD EMS  ,", ",07684,"}, {bom, "'"}},
      {{"-f", "csv", "--bom"}, {bom + "NAME,BUSINESS,"}, {}},
      {{"-f", "csv", "--safe"}, {"\n'=1+1  ,", ",  BAD EMS  ,"}, {"\n=1+1"}},
      {{"-f", "csv", "--trim"}, {"\n=1+1,", ",BAD EMS,"}, {"  "}},
      {{"-f", "csv", "--fields", "name,PASSWORD,City"},
       {"NAME,PASSWORD,CITY\r\n=1+1  ,07684,  BAD EMS  \r\n"},
       {"BUSINESS"}},
      {{"-f", "csv", "--no-passwords"}, {"SHOWDATAPHONE,SECURITY"}, {"PASSWORD", "07684"}},
      {{"-f", "json", "--fields", "security,name", "--trim"},
       {"{\"security\":10,\"name\":\"=1+1\"}\n"},
       {}},
      {{"-f", "json", "--no-passwords"}, {"\"name\":\"=1+1  \""}, {"password", "07684"}},
  };
  for (const Shaped& c : cases) {
    halbtest::RunResult run = Export(c.options);
    std::string line = testing::PrintToString(c.options);
    EXPECT_EQ(run.exitCode, 0) << line << run.err;
    for (const std::string& text : c.present)
      EXPECT_NE(run.out.find(text), std::string::npos) << line << " lacks " << text << "\n"
                                                       << run.out;
    for (const std::string& text : c.absent)
      EXPECT_EQ(run.out.find(text), std::string::npos) << line << " holds " << text << "\n"
                                                       << run.out;
  }
}

TEST_F(IsamtoolExportOptions, SqliteHoldsTheChosenColumnsInOrder) {
  halbtest::RunResult run =
      Export({"-f", "sqlite", "-o", "out.db", "--fields", "city,password", "--trim"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  sqlite3* db = nullptr;
  // Opened read-only, a missing out.db is an error; SQLite would not create an empty one in its
  // place.
  ASSERT_EQ(sqlite3_open_v2((dir / "out.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* select = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT * FROM callers", -1, &select, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
  // Two fields were asked for but the table has three columns: the chosen ones start at index 1,
  // city and then password.
  ASSERT_EQ(sqlite3_column_count(select), 3);
  EXPECT_STREQ(sqlite3_column_name(select, 1), "city");
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)), "BAD EMS");
  // The zero survives only if the value was stored as text; an integer column would give back
  // "7684".
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(select, 2)), "07684");
  // The statement goes first, since sqlite3_close refuses a connection that still has one.
  sqlite3_finalize(select);
  sqlite3_close(db);
}

TEST_F(IsamtoolExportOptions, WhatDoesNotFitIsRefusedAndNothingWritten) {
  // --no-passwords alone meets the default format, the caller list. "name,NAME" is one field asked
  // for twice, as case does not count.
  const std::vector<std::string> refused[] = {
      {"-f", "lst", "--fields", "name"},
      {"--no-passwords"},
      {"-f", "lst", "--trim"},
      {"-f", "json", "--bom"},
      {"-f", "sqlite", "--safe"},
      {"-f", "csv", "--fields", "name,nickname"},
      {"-f", "csv", "--fields", "name,NAME"},
      {"-f", "csv", "--fields", "name,password", "--no-passwords"},
  };
  for (const std::vector<std::string>& options : refused) {
    std::vector<std::string> args = options;
    // With an output file named, a refusal that came too late would leave out.txt behind.
    args.insert(args.end(), {"-o", "out.txt"});
    halbtest::RunResult run = Export(args);
    std::string line = testing::PrintToString(options);
    EXPECT_EQ(run.exitCode, 2) << line << run.out;
    EXPECT_NE(run.err, "") << line;
    EXPECT_FALSE(halbtest::FileExists(dir / "out.txt")) << line;
  }
}

}  // namespace
}  // namespace isamtool_test
