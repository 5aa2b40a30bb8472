// isamtool repair on caller databases damaged in one place each, on what an
// interrupted rebuild leaves, and its refusals; and the command that
// check's report names to mend what it found.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/message_rec.h"
#include "isam/isam.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/isamtool/caller_base.h"
#include "tests/tools/isamtool/isamtool_run.h"

namespace isamtool_test {
namespace {

namespace fs = std::filesystem;

const std::string kSound98 = "USRSFIL: sound, 98 live records of callers, 6 keys\n";

// 100 callers, records 10 and 20 erased: the repair compacts the data file
// but keeps the order of the records, so an lst export stays the same.
class Repair : public ::testing::Test {
 protected:
  void SetUp() override {
    StartEngine();
    ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 100));
    ASSERT_NO_FATAL_FAILURE(EraseCaller(dir.Path(), 10, true));
    ASSERT_NO_FATAL_FAILURE(EraseCaller(dir.Path(), 20, true));
    exported = Export();
    ASSERT_FALSE(exported.empty());
  }
  std::string Export() { return RunIsamtool(dir.Path(), {"export", "callers"}).out; }
  void ExpectSoundAndWhole() {
    halbtest::RunResult check = RunIsamtool(dir.Path(), {"check", "USRSFIL"});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_EQ(check.out, kSound98);
    EXPECT_EQ(Export(), exported);
    EXPECT_FALSE(fs::exists(dir / "USRSFIL.SAV"));
  }

  halbtest::ScratchFolder dir;
  std::string exported;
};

struct Damage {
  const char* name;
  std::function<void(std::string& dat, std::string& ix, const std::string& folder)> apply;
  const char* mend;  // what check's last line names
};

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

// Key 1's root page: its header's root field, in row 0 of the index file.
int32_t RootOfKey1(const std::string& ix) {
  return GetInt32(ix, KeyHeaderAt(1) + 16);
}

const Damage kIndexDamages[] = {
    {"KeysOutOfOrder",
     [](std::string&, std::string& ix, const std::string&) {
       size_t first = PageAt(1, GetInt32(ix, PageAt(1, RootOfKey1(ix)) + 2)) + 6;
       std::string a = ix.substr(first, 34);
       ix.replace(first, 34, ix.substr(first + 34, 34));
       ix.replace(first + 34, 34, a);
     },
     "USRSFIL: to mend: isamtool repair USRSFIL\n"},
    {"RootOfTwentyItems",
     [](std::string&, std::string& ix, const std::string&) {
       PutWord(ix, PageAt(1, RootOfKey1(ix)), 20);
     },
     "USRSFIL: to mend: isamtool repair USRSFIL\n"},
    {"KeyMissingForALiveRecord",
     [](std::string& dat, std::string& ix, const std::string& folder) {
       EraseCallerKey(folder, 5, 3);
       dat = halbtest::ReadFile(folder + "/USRSFIL.DAT");
       ix = halbtest::ReadFile(folder + "/USRSFIL.IX");
     },
     "USRSFIL: to mend: isamtool repair USRSFIL\n"},
    {"IndexFileCut",
     [](std::string&, std::string& ix, const std::string&) {
       ix.resize(ix.size() - kCallerRowSize - 10);
     },
     "USRSFIL: to mend: isamtool repair USRSFIL\n"},
    {"PagesOverwritten",
     [](std::string&, std::string& ix, const std::string&) {
       for (size_t i = kCallerRowSize; i < ix.size(); ++i) ix[i] = '\xFF';
     },
     "USRSFIL: to mend: isamtool repair USRSFIL\n"},
    {"InUseMarkerSet", [](std::string& dat, std::string&, const std::string&) { dat[20] = 1; },
     "USRSFIL: to mend: isamtool repair USRSFIL\n"},
    {"IndexFileMissing", [](std::string&, std::string& ix, const std::string&) { ix.clear(); },
     nullptr},  // how check ends for a missing index is not a matter of the repair
};

class RepairDamage : public Repair, public ::testing::WithParamInterface<Damage> {};

TEST_P(RepairDamage, CheckNamesTheRepairAndTheRepairMakesTheDatabaseSound) {
  std::string dat = halbtest::ReadFile(dir / "USRSFIL.DAT");
  std::string ix = halbtest::ReadFile(dir / "USRSFIL.IX");
  ASSERT_NO_FATAL_FAILURE(GetParam().apply(dat, ix, dir.Path()));
  halbtest::WriteFile(dir / "USRSFIL.DAT", dat);
  if (ix.empty())
    fs::remove(dir / "USRSFIL.IX");
  else
    halbtest::WriteFile(dir / "USRSFIL.IX", ix);
  if (GetParam().mend != nullptr) {
    halbtest::RunResult check = RunIsamtool(dir.Path(), {"check", "USRSFIL"});
    EXPECT_EQ(check.exitCode, 1) << check.out;
    const std::string last = GetParam().mend;
    ASSERT_GE(check.out.size(), last.size());
    EXPECT_EQ(check.out.substr(check.out.size() - last.size()), last) << check.out;
  }
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"repair", "USRSFIL"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "USRSFIL: rebuilt, 98 live records of callers, 6 keys\n");
  EXPECT_EQ(run.err, "");
  ExpectSoundAndWhole();
}

INSTANTIATE_TEST_SUITE_P(OneFaultEach, RepairDamage, ::testing::ValuesIn(kIndexDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// A data file whose header or records are damaged is the salvage's: check
// names it, with the list it writes and the importer that loads it.
TEST_F(Repair, CheckNamesTheSalvageForADamagedDataFile) {
  std::string dat = halbtest::ReadFile(dir / "USRSFIL.DAT");
  int32_t first = GetInt32(dat, 0);
  PutInt32(dat, GetInt32(dat, first * kCallerRecordSize) * kCallerRecordSize, first);
  halbtest::WriteFile(dir / "USRSFIL.DAT", dat);
  halbtest::RunResult check = RunIsamtool(dir.Path(), {"check"});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.out.find("(a cycle)"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("USRSFIL: the data file itself is damaged; to mend: isamtool recover "
                           "callers USRSFIL --output CALLERS.LST, then load CALLERS.LST into a "
                           "new database with rostload\n"),
            std::string::npos)
      << check.out;
}

// A caller whose name a caller before it holds goes to the report file, as
// at the end of an import.
TEST_F(Repair, MovesARepeatedNameToTheReportFile) {
  std::string dat = halbtest::ReadFile(dir / "USRSFIL.DAT");
  dat.replace(3 * kCallerRecordSize, kCallerRecordSize, dat, 2 * kCallerRecordSize,
              kCallerRecordSize);
  halbtest::WriteFile(dir / "USRSFIL.DAT", dat);
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"repair"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(
      run.out,
      "USRSFIL: rebuilt, 97 live records of callers, 6 keys\n"
      "USRSFIL: 1 record moved to USRSFIL.MSG: it repeats a unique key of a record before it\n");
  const std::string report = dir.Read("USRSFIL.MSG");
  EXPECT_EQ(report.substr(0, 4), "Key ");
  EXPECT_NE(report.find("\r\nwith Number 1 duplicate!\r\nDump follows\r\n"), std::string::npos);
  halbtest::RunResult check = RunIsamtool(dir.Path(), {"check"});
  EXPECT_EQ(check.out, "USRSFIL: sound, 97 live records of callers, 6 keys\n");
}

// What a rebuild cut at either end of its copy leaves: the saved file, with
// or without the new data file begun beside it. Without a NAME the repair
// finds the saved file of USRSFIL alone.
TEST_F(Repair, CompletesTheRebuildThatASavedFileWasLeftBy) {
  const std::string dat = dir.Read("USRSFIL.DAT");
  halbtest::ScratchFolder empty;
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(empty.Path(), 0));
  for (bool begun : {false, true}) {
    SCOPED_TRACE(begun ? "new data file begun" : "data file moved aside");
    dir.Write("USRSFIL.SAV", dat);
    fs::remove(dir / "USRSFIL.DAT");
    fs::remove(dir / "USRSFIL.IX");
    if (begun) {
      fs::copy_file(empty / "USRSFIL.DAT", dir / "USRSFIL.DAT");
      fs::copy_file(empty / "USRSFIL.IX", dir / "USRSFIL.IX");
    }
    halbtest::RunResult run = RunIsamtool(dir.Path(), {"repair"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "USRSFIL: rebuilt from the saved file left by a rebuild, 98 live records of "
              "callers, 6 keys\n");
    ExpectSoundAndWhole();
  }
}

// MAILFIL with a message for each of `numbers` (two of them may repeat),
// stored without keys: only a rebuild indexes them.
void MakeUnindexedMessages(const std::string& folder, const std::vector<int32_t>& numbers) {
  IsamKeyDef defs[100] = {};
  for (int k = 0; k < MessageKeyCount; ++k)
    defs[k] = {MessageKeyDescs[k].KeyLength, MessageKeyDescs[k].AllowDuplicates};
  BTCreateFileBlock(folder + "/MAILFIL", MessageRecSize, MessageKeyCount, defs);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, folder + "/MAILFIL", false, false, false, false);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  for (size_t i = 0; i < numbers.size(); ++i) {
    MessageRec rec;
    ClearMessageRec(rec);
    rec.MsgNbr = numbers[i];
    rec.Subject.Set("SUBJECT " + std::to_string(i));
    rec.DateYear = 1994;
    rec.DateMonth = 3;
    rec.DateDay = static_cast<uint16_t>(1 + i);
    int32_t r = 0;
    BTInsertRecord(fb, r, &rec);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  BTCloseFileBlock(fb);
}

// Without a NAME both databases of the folder are rebuilt, each as its
// kind: the messages by the importers' message keys, a repeated message
// number to MAILFIL.MSG.
TEST_F(Repair, RebuildsBothDatabasesEachAsItsKind) {
  ASSERT_NO_FATAL_FAILURE(MakeUnindexedMessages(dir.Path(), {7, 3, 9, 3}));
  halbtest::RunResult before = RunIsamtool(dir.Path(), {"check", "MAILFIL"});
  EXPECT_EQ(before.exitCode, 1);
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"repair"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "USRSFIL: rebuilt, 98 live records of callers, 6 keys\n"
            "MAILFIL: rebuilt, 3 live records of messages, 2 keys\n"
            "MAILFIL: 1 record moved to MAILFIL.MSG: it repeats a unique key of a record "
            "before it\n");
  EXPECT_EQ(dir.Read("MAILFIL.MSG").substr(0, 16), "Key          3\r\n");
  halbtest::RunResult check = RunIsamtool(dir.Path(), {"check"});
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_EQ(check.out, kSound98 + "MAILFIL: sound, 3 live records of messages, 2 keys\n");
}

// A saved file whose header was damaged is still the rebuild's: it reads
// the records at the length of the kind that the fileblock's name gives.
TEST_F(Repair, ASavedFileWithADamagedHeaderIsRebuiltAsTheNameSays) {
  std::string dat = dir.Read("USRSFIL.DAT");
  PutInt32(dat, 12, 0);  // the record length
  dir.Write("USRSFIL.SAV", dat);
  fs::remove(dir / "USRSFIL.DAT");
  fs::remove(dir / "USRSFIL.IX");
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"repair", "USRSFIL"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ExpectSoundAndWhole();
}

// The callers' passwords are in both files: a database kept from other
// users stays so after its rebuild, the new files taking the data file's
// mode.
TEST_F(Repair, TheRebuiltFilesKeepTheDataFilesMode) {
  for (const char* file : {"USRSFIL.DAT", "USRSFIL.IX"})
    fs::permissions(dir / file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(RunIsamtool(dir.Path(), {"repair"}).exitCode, 0);
  for (const char* file : {"USRSFIL.DAT", "USRSFIL.IX"})
    EXPECT_EQ(fs::status(dir / file).permissions(), fs::perms::owner_read | fs::perms::owner_write)
        << file;
}

// A rebuild that fails keeps the saved file, the only whole copy of the
// records; the next repair completes it.
TEST_F(Repair, AFailedRebuildKeepsTheSavedFileForTheNextRepair) {
  halbtest::RunResult run = halbtest::RunProgram({.program = HALB_BIN_ISAMTOOL,
                                                  .folder = dir.Path(),
                                                  .args = {"repair", "USRSFIL"},
                                                  .fileSizeLimit = 10 * kCallerRecordSize});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("USRSFIL: Error rebuilding Caller database! IsamErrorNum = "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("USRSFIL.SAV keeps every record; run isamtool repair again"),
            std::string::npos)
      << run.err;
  ASSERT_TRUE(fs::exists(dir / "USRSFIL.SAV"));
  EXPECT_EQ(RunIsamtool(dir.Path(), {"repair", "USRSFIL"}).exitCode, 0);
  ExpectSoundAndWhole();
}

// Refused before anything is written: exit code 2, the files as they were.
TEST_F(Repair, RefusesWhatItCannotRebuild) {
  ASSERT_NO_FATAL_FAILURE(MakeEmptyBase(dir / "OTHER", 100, {{10, 0}}));
  halbtest::WriteFile(dir / "CUT.DAT", std::string(20, '\0'));
  dir.Write("USRSFIL.DIA", std::string(40, '\7'));  // a journal that does not fit
  const std::string dat = dir.Read("USRSFIL.DAT"), ix = dir.Read("USRSFIL.IX");
  struct Case {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"repair", "MISSING"}, "MISSING.DAT: not found; there is nothing to rebuild from"},
      {{"repair", "CUT"}, "CUT.DAT: too short to hold a header"},
      {{"repair", "OTHER"}, "neither callers nor messages; give --callers or --messages"},
      {{"repair", "--messages", "USRSFIL"}, "USRSFIL.DAT holds callers, not messages"},
      {{"repair", "USRSFIL"}, "USRSFIL.DIA holds a journal that cannot be replayed"},
      {{"repair", "US RSFIL"}, "holds a blank"},
      {{"repair", "a", "b"}, "The following argument was not expected: b"},
  };
  for (const Case& c : cases) {
    halbtest::RunResult run = RunIsamtool(dir.Path(), c.args);
    EXPECT_EQ(run.exitCode, 2) << c.args[1] << run.out << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(dir.Read("USRSFIL.DAT"), dat);
  EXPECT_EQ(dir.Read("USRSFIL.IX"), ix);
  EXPECT_EQ(dir.Read("USRSFIL.DIA"), std::string(40, '\7'));
  EXPECT_FALSE(fs::exists(dir / "USRSFIL.SAV"));
  halbtest::ScratchFolder none;
  EXPECT_EQ(RunIsamtool(none.Path(), {"repair"}).exitCode, 2);
}

TEST_F(Repair, HelpSaysThatItWrites) {
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"repair", "--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("WRITES the fileblock"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace isamtool_test
