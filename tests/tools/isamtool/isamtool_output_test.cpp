// Where an export writes: never over a file of a fileblock, a new file put
// in place only once the export is whole, readable by its owner alone, and
// every failed write reported; an lst export names what the list cannot
// carry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <filesystem>

#include "common/caller_rec.h"
#include "common/message_rec.h"
#include "tests/support/files.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/isamtool/caller_base.h"
#include "tests/tools/isamtool/isamtool_run.h"

namespace isamtool_test {
namespace {

namespace fs = std::filesystem;

const char* const kTextFormats[] = {"lst", "csv", "json"};

class IsamtoolOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    StartEngine();
    ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 20));
  }
  halbtest::RunResult Export(const std::string& format, const std::string& output,
                             long fileSizeLimit = -1) {
    return halbtest::RunProgram({.program = HALB_BIN_ISAMTOOL,
                                 .folder = dir.Path(),
                                 .args = {"export", "callers", "-f", format, "-o", output},
                                 .fileSizeLimit = fileSizeLimit});
  }
  // The folder's entries that an export may have left behind.
  std::vector<std::string> NewFiles() {
    std::vector<std::string> left;
    for (const std::string& name : halbtest::FolderEntries(dir.Path()))
      if (name.find(".isamtool-") != std::string::npos) left.push_back(name);
    return left;
  }
  halbtest::ScratchFolder dir;
};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST_F(IsamtoolOutput, AFileOfAFileblockIsNeverWrittenOver) {
  fs::create_directory(dir / "other");
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir / "other", 2));
  fs::copy_file(dir / "other/USRSFIL.DAT", dir / "renamed.bin");
  fs::create_symlink("USRSFIL.DAT", dir / "link.csv");
  fs::create_symlink("gone/NEW.IX", dir / "dangling.db");
  halbtest::WriteFile(dir / "old.sav", "not a saved file");
  const char* const outputs[] = {"USRSFIL.DAT", "USRSFIL.IX",  "link.csv", "other/USRSFIL.DAT",
                                 "renamed.bin", "dangling.db", "old.sav"};
  for (const char* output : outputs) {
    const std::string before = halbtest::ReadFile(dir / output);
    for (const char* format : {"lst", "csv", "json", "sqlite"}) {
      halbtest::RunResult run = Export(format, output);
      EXPECT_EQ(run.exitCode, 2) << output << " " << format << run.err;
      EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
      EXPECT_EQ(halbtest::ReadFile(dir / output), before) << output << " " << format;
    }
  }
  // The sqlite export writes a new database only, never through a link.
  fs::create_symlink("made.db", dir / "plain.db");
  EXPECT_EQ(Export("sqlite", "plain.db").exitCode, 2);
  EXPECT_FALSE(fs::exists(dir / "made.db"));
  EXPECT_FALSE(fs::exists(dir / "gone"));
  EXPECT_EQ(NewFiles(), std::vector<std::string>{});
  EXPECT_EQ(RunIsamtool(dir.Path(), {"check"}).exitCode, 0);
}

// A new file is its owner's alone whatever the umask; a file replaced keeps
// the mode it had, and a link named as the output is replaced by the file.
TEST_F(IsamtoolOutput, NewFilesAreTheOwnersAloneAndReplacedOnesKeepTheirMode) {
  mode_t old = umask(0);
  halbtest::WriteFile(dir / "kept.csv", "old");
  chmod((dir / "kept.csv").c_str(), 0640);
  halbtest::WriteFile(dir / "target.json", "old");
  fs::create_symlink("target.json", dir / "link.json");
  for (const char* format : {"lst", "csv", "json", "sqlite"}) {
    std::string name = std::string("new.") + format;
    EXPECT_EQ(Export(format, name).exitCode, 0) << format;
    EXPECT_EQ(ModeOf(dir / name), 0600u) << format;
  }
  EXPECT_EQ(Export("csv", "kept.csv").exitCode, 0);
  EXPECT_EQ(ModeOf(dir / "kept.csv"), 0640u);
  EXPECT_EQ(halbtest::ReadFile(dir / "kept.csv").substr(0, 5), "NAME,");
  EXPECT_EQ(Export("json", "link.json").exitCode, 0);
  EXPECT_FALSE(fs::is_symlink(dir / "link.json"));
  EXPECT_EQ(halbtest::ReadFile(dir / "target.json"), "old");
  umask(old);
  EXPECT_EQ(NewFiles(), std::vector<std::string>{});
}

// A write that fails, to a full device or past the file-size limit, ends
// with exit code 2 and leaves the old file as it was and nothing beside it.
TEST_F(IsamtoolOutput, AFailedWriteEndsWithExitCodeTwoAndKeepsTheOldFile) {
  for (const char* format : kTextFormats) {
    halbtest::RunResult full = Export(format, "/dev/full");
    EXPECT_EQ(full.exitCode, 2) << format << full.err;
    halbtest::RunResult piped =
        halbtest::RunProgram({.program = "/bin/sh",
                              .folder = dir.Path(),
                              .args = {"-c", std::string(HALB_BIN_ISAMTOOL) +
                                                 " export callers -f " + format + " >/dev/full"}});
    EXPECT_EQ(piped.exitCode, 2) << format << piped.err;
  }
  for (const char* format : {"lst", "csv", "json", "sqlite"}) {
    std::string name = std::string("backup.") + format;
    halbtest::WriteFile(dir / name, "the last good backup");
    halbtest::RunResult cut = Export(format, name, 2048);
    EXPECT_EQ(cut.exitCode, 2) << format << cut.err;
    EXPECT_EQ(halbtest::ReadFile(dir / name), "the last good backup") << format;
  }
  EXPECT_EQ(NewFiles(), std::vector<std::string>{});
}

void PutText(std::string& data, int32_t record, size_t offset, const std::string& text) {
  size_t at = static_cast<size_t>(record) * kCallerRecordSize + offset;
  data.at(at) = static_cast<char>(text.size());
  data.replace(at + 1, text.size(), text);
}

// Values the caller list cannot carry: the export writes no character that
// ends a line or the list, names each value, and ends with exit code 1.
TEST_F(IsamtoolOutput, AnLstExportNamesWhatTheListCannotCarry) {
  std::string data = halbtest::ReadFile(dir / "USRSFIL.DAT");
  PutText(data, 1, offsetof(CallerRec, City),
          "AB\x1A"
          "CD");
  PutText(data, 2, offsetof(CallerRec, Address), "Lower case");
  PutText(data, 3, offsetof(CallerRec, Business), "A]B");
  PutText(data, 4, offsetof(CallerRec, Zip), "1\r\n2");
  int16_t lowest = -32768;
  std::memcpy(&data[5 * kCallerRecordSize + offsetof(CallerRec, Security)], &lowest, 2);
  halbtest::WriteFile(dir / "USRSFIL.DAT", data);
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"export", "callers"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  for (const char* named : {"record 1 CITY", "record 2 ADDRESS", "record 3 BUSINESS",
                            "record 4 ZIP", "record 5 SECURITY"})
    EXPECT_NE(run.err.find(named), std::string::npos) << named << "\n" << run.err;
  EXPECT_EQ(run.out.find('\x1A'), std::string::npos);
  size_t lines = 0;
  for (size_t i = 0; i < run.out.size(); ++i) {
    if (run.out[i] == '\n') ++lines;
    if (run.out[i] == '\r') {
      EXPECT_EQ(run.out.at(i + 1), '\n') << "a CR that ends no line";
    }
  }
  EXPECT_EQ(lines, 20u * 37u);  // BEGIN, 34 tags, END and a blank line a caller
  EXPECT_EQ(RunIsamtool(dir.Path(), {"export", "callers", "-f", "csv"}).exitCode, 0);
}

// A rebuild without a network type renames the data file and writes a new
// one while the export reads the old: the export says that it may lack
// records.
TEST_F(IsamtoolOutput, AnExportDuringWhichTheDataFileIsReplacedEndsWithExitCodeOne) {
  for (const char* file : {"USRSFIL.DAT", "USRSFIL.IX"})
    fs::remove(dir / file);  // a create never replaces
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 300));
  halbtest::ProgramChild child({.program = HALB_BIN_ISAMTOOL,
                                .folder = dir.Path(),
                                .args = {"export", "callers"},
                                .outputPipeSize = 4096});
  ASSERT_TRUE(child.ReadUntil("BEGIN-CALLER-2"));  // held up half way by the full pipe
  fs::rename(dir / "USRSFIL.DAT", dir / "USRSFIL.OLD");
  fs::copy_file(dir / "USRSFIL.OLD", dir / "USRSFIL.DAT");
  EXPECT_EQ(child.Wait(), 1);
  EXPECT_NE(child.Output().find("USRSFIL.DAT changed while it was read"), std::string::npos);
}

// A message whose values the message list cannot all carry, stored
// straight into the data file of an empty message fileblock.
TEST_F(IsamtoolOutput, AnLstExportOfMessagesNamesWhatTheListCannotCarry) {
  ASSERT_NO_FATAL_FAILURE(MakeEmptyBase(dir / "MAILFIL", MessageRecSize, {{10, 0}, {15, 0}}));
  MessageRec rec;
  std::memset(&rec, 0, sizeof rec);
  rec.MsgNbr = 1;
  rec.ToName.Set("A]B");
  rec.FromName.Set("SYSOP");
  rec.Subject.Set("Lower case");
  rec.TextLineCount = 2;
  rec.TextLines[0].Set("as it is");
  rec.TextLines[1].Set(
      "cut\x1A"
      "here");
  std::string data = halbtest::ReadFile(dir / "MAILFIL.DAT");
  data.append(reinterpret_cast<const char*>(&rec), sizeof rec);
  PutInt32(data, 8, 1);  // the header's allocated records
  halbtest::WriteFile(dir / "MAILFIL.DAT", data);
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"export", "messages"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  for (const char* named : {"record 1 TO-NAME", "record 1 SUBJECT", "record 1 TEXT"})
    EXPECT_NE(run.err.find(named), std::string::npos) << named << "\n" << run.err;
  EXPECT_EQ(run.err.find("FROM-NAME"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find('\x1A'), std::string::npos);
  EXPECT_NE(run.out.find("      as it is\r\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace isamtool_test
