// The record-file unit: opening, reading, writing and closing legacy data
// files, and its fatal errors, each of which ends the program with code 0.
#include "tools/rostdump/legacy_data_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/process.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/rostdump/console_for_tests.h"
#include "tests/tools/rostdump/legacy_fixture.h"
#include "tools/rostdump/legacy_access.h"

namespace {

using legacy_fixture::Caller;

class LegacyDataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuietConsole();
    current_.emplace(dir_.Path());
    LegacyAccessStart();
  }
  // Ends the stay in the scratch folder while dir_ still exists.
  void TearDown() override { current_.reset(); }

  void Write(const std::string& bytes) { halbtest::WriteFile(dir_ / "CORVUSRS.DAT", bytes); }
  std::string Read() { return halbtest::ReadFile(dir_ / "CORVUSRS.DAT"); }

  halbtest::ScratchFolder dir_;
  std::optional<halbtest::CurrentFolder> current_;
  LegacyDataFile file_;
};

// The second caller has status -1 and must still be counted and read by its number like the
// others.
const std::vector<Caller> kThreeCallers = {
    {.name = "ANNA BELL", .date = "01-02-1990 03:04:05"},
    {.name = "BERT CROSS", .date = "02-03-1991 04:05:06", .status = -1},
    {.name = "CARL DUNN", .date = "03-04-1992 05:06:07"},
};

// A missing file is the caller's to handle: it is reported through AccessOk and the code, without
// the box and the program end that the fatal errors bring. Nor may the attempt create the file.
TEST_F(LegacyDataFileTest, MissingFileLeavesAccessOkFalseWithCode2AndGoesOn) {
  OpenFile(file_, "CORVUSRS.DAT", 67);
  EXPECT_FALSE(AccessOk);
  EXPECT_EQ(AccessErrorNum, 2);
  CloseFile(file_);  // nothing open: nothing happens
  EXPECT_FALSE(std::filesystem::exists(dir_ / "CORVUSRS.DAT"));
}

// The header fills a record's place, number 0, and is part of the count.
TEST_F(LegacyDataFileTest, HeaderOnlyFileHasOneRecord) {
  Write(legacy_fixture::Header(67));
  OpenFile(file_, "CORVUSRS.DAT", 67);
  ASSERT_TRUE(AccessOk);
  EXPECT_EQ(AccessErrorNum, 0);
  EXPECT_EQ(FileRecCount(file_), 1);
}

TEST_F(LegacyDataFileTest, RecordsAreReadFromTheirPlacesAndAPartialTailIsNotCounted) {
  // The header and three callers take 4 * 67 = 268 bytes. The 30 more do not fill a fifth record,
  // so the count stays 4.
  Write(legacy_fixture::File(kThreeCallers) + std::string(30, 'T'));
  OpenFile(file_, "CORVUSRS.DAT", 67);
  ASSERT_TRUE(AccessOk);
  EXPECT_EQ(FileRecCount(file_), 4);
  // Callers are numbered from 1, since record 0 is the header; record n starts at n * 67.
  for (int n = 1; n <= 3; ++n) {
    std::string buffer(67, '\0');
    GetRec(file_, n, buffer.data());
    EXPECT_EQ(buffer, legacy_fixture::Record(kThreeCallers[n - 1])) << "record " << n;
  }
}

TEST_F(LegacyDataFileTest, PutRecWritesInPlace) {
  Write(legacy_fixture::File(kThreeCallers));
  OpenFile(file_, "CORVUSRS.DAT", 67);
  const std::string replacement = legacy_fixture::Record({.name = "DORA EAST", .date = "x"});
  PutRec(file_, 2, replacement.data());
  std::string buffer(67, '\0');
  GetRec(file_, 2, buffer.data());
  EXPECT_EQ(buffer, replacement);
  // Read from the disk while the file is still open: the record must be there without waiting for
  // CloseFile. Record 2 covers bytes 134 to 200, and what follows from 201 must be untouched.
  EXPECT_EQ(Read().substr(2 * 67, 67), replacement);
  EXPECT_EQ(Read().substr(3 * 67), legacy_fixture::Record(kThreeCallers[2]));
}

// Closing writes the header record back to disk even when no record was changed. The first 14
// bytes, which include the record length at offset 12, survive; the other 53 become zero, and the
// callers behind them stay as they were.
TEST_F(LegacyDataFileTest, CloseKeepsTheFirst14HeaderBytesAndZeroesTheRest) {
  const std::string original = legacy_fixture::File(kThreeCallers);
  Write(original);
  OpenFile(file_, "CORVUSRS.DAT", 67);
  CloseFile(file_);
  const std::string after = Read();
  ASSERT_EQ(after.size(), original.size());
  EXPECT_EQ(after.substr(0, 14), original.substr(0, 14));
  EXPECT_EQ(after.substr(14, 67 - 14), std::string(67 - 14, '\0'));
  EXPECT_EQ(after.substr(67), original.substr(67));
  EXPECT_EQ(file_.File, platform::kNoHandle);
}

TEST_F(LegacyDataFileTest, ReadOnlyFileCannotBeOpened) {
  Write(legacy_fixture::Header(67));
  std::filesystem::permissions(dir_ / "CORVUSRS.DAT", std::filesystem::perms::owner_read);
  // Some users, such as root, may write to a file whatever its permissions say. The probe finds
  // that out, and the test is then skipped because the open could not fail.
  std::FILE* probe = std::fopen((dir_ / "CORVUSRS.DAT").c_str(), "r+");
  if (probe != nullptr) {
    std::fclose(probe);
    GTEST_SKIP() << "this user may write read-only files";
  }
  OpenFile(file_, "CORVUSRS.DAT", 67);
  EXPECT_FALSE(AccessOk);
  EXPECT_EQ(AccessErrorNum, 5);
}

// Fatal errors. The child shows the box, finds the end of input at the
// wait for a key and ends; an exit handler then reports the message row.
void ReportMessageRow() {
  // Goes to stderr because that is the stream an exit test compares; the brackets make blanks at
  // the ends of the row visible.
  std::fprintf(stderr, "[%s]", platform::ScreenRow(20).c_str());
}

// Row 20 of the box: the frame on columns 5 and 75, the message from
// column 8 (column 2 of the inner area, which starts at column 7).
std::string MessageRow(const std::string& message) {
  // Frame at column 5, two blanks, the message from column 8, blanks up to column 74, frame at
  // column 75 and five blanks: 80 in all. The background is blank here because this fixture does
  // not fill the screen.
  std::string row = "    \xBA  " + message;
  row.resize(74, ' ');
  return "[" + row + "\xBA     ]";
}

struct FatalCase {
  const char* what;
  std::string bytes;
  uint16_t recordLength;
  int32_t readRecord;  // 0: only open
  const char* message;
};

void PrintTo(const FatalCase& c, std::ostream* os) {
  *os << c.what;
}

class LegacyFatalTest : public LegacyDataFileTest,
                        public ::testing::WithParamInterface<FatalCase> {};

TEST_P(LegacyFatalTest, ShowsTheBoxAndEndsWithCode0) {
  const FatalCase& c = GetParam();
  Write(c.bytes);
  // The block runs in a child process, so the program end does not stop the tests. If the error
  // were not fatal, the child would go on to Halt(3), and the exit code 3 would fail the test.
  EXPECT_EXIT(
      {
        platform::InstallExitHandler(ReportMessageRow);
        OpenFile(file_, "CORVUSRS.DAT", c.recordLength);
        std::string buffer(2204, '\0');
        if (c.readRecord != 0) GetRec(file_, c.readRecord, buffer.data());
        std::fprintf(stderr, "returned");
        platform::Halt(3);
      },
      ::testing::ExitedWithCode(0), ::testing::EndsWith(MessageRow(c.message)));
}

// The first five cases fail in OpenFile, the last two in GetRec. The file with record length 60 is
// 120 bytes long, enough to read a 67-byte header, so it fails on the stated length and not on the
// read. Three callers have the numbers 1 to 3, which makes 4 the first one past the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyFatalTest,
    ::testing::Values(FatalCase{"empty file", "", 67, 0, "100: Disk read error"},
                      FatalCase{"header shorter than a record", legacy_fixture::Header(67, 20), 67,
                                0, "100: Disk read error"},
                      FatalCase{"record length 60",
                                legacy_fixture::Header(60, 60) + std::string(60, 'r'), 67, 0,
                                "1003: Data File created with different record size"},
                      FatalCase{"record length above the maximum",
                                legacy_fixture::Header(2205, 2205), 2205, 0,
                                "1000: Record size is greater than MaxDataRecSize"},
                      FatalCase{"record length too small", legacy_fixture::Header(13, 13), 13, 0,
                                "1001: Record size is too small"},
                      FatalCase{"record one past the last", legacy_fixture::File(kThreeCallers), 67,
                                4, "100: Disk read error"},
                      FatalCase{"negative record number", legacy_fixture::File(kThreeCallers), 67,
                                -1, "100: Disk read error"}),
    [](const auto& info) {
      std::string name;
      for (char ch : std::string(info.param.what)) name += std::isalnum(ch) ? ch : '_';
      return name;
    });

// The exit hook closes the file after the box. A file that failed its
// checks at open keeps every byte: writing a 67-byte header into a file of
// 60-byte records would overwrite the start of its first caller.
TEST_F(LegacyDataFileTest, FileWithOtherRecordLengthIsLeftUnchangedByTheHook) {
  // A 60-byte header and two records of 60 bytes. A 67-byte header would reach 7 bytes into the
  // first of them.
  const std::string original = legacy_fixture::Header(60, 60) + std::string(120, 'r');
  Write(original);
  // The hook captures nothing, so it can reach the fixture's file only through a static. The
  // initialiser runs just once, while a repeated test has a new fixture object; hence the
  // assignment that follows.
  static LegacyDataFile* hooked = &file_;
  hooked = &file_;
  EXPECT_EXIT(
      {
        AccessExitHook = [] { CloseFile(*hooked); };
        OpenFile(file_, "CORVUSRS.DAT", 67);
        platform::Halt(3);
      },
      ::testing::ExitedWithCode(0), "");
  // The child's memory is gone when it ends, but its writes to the disk remain, so the parent can
  // check the file here.
  EXPECT_EQ(Read(), original);
}

TEST_F(LegacyDataFileTest, EmptyFileStaysEmptyAfterTheHook) {
  Write("");
  static LegacyDataFile* hooked = &file_;
  hooked = &file_;
  EXPECT_EXIT(
      {
        AccessExitHook = [] { CloseFile(*hooked); };
        OpenFile(file_, "CORVUSRS.DAT", 67);
        platform::Halt(3);
      },
      ::testing::ExitedWithCode(0), "");
  // The open fails on reading the header, and the close in the hook must then not write one.
  EXPECT_EQ(Read(), "");
}

// A read error in the middle of a valid file: the hook closes the file and
// so writes its header back.
TEST_F(LegacyDataFileTest, HookAfterAReadErrorWritesTheHeaderBack) {
  Write(legacy_fixture::File(kThreeCallers));
  static LegacyDataFile* hooked = &file_;
  hooked = &file_;
  // Record 9 is past the last caller, 3, but the open itself succeeded. That is the difference
  // from the two tests above: this header passed its checks and may be written back.
  EXPECT_EXIT(
      {
        AccessExitHook = [] { CloseFile(*hooked); };
        OpenFile(file_, "CORVUSRS.DAT", 67);
        std::string buffer(67, '\0');
        GetRec(file_, 9, buffer.data());
        platform::Halt(3);
      },
      ::testing::ExitedWithCode(0), "");
  // The zeros from byte 14 on are the same trace that a normal CloseFile leaves.
  EXPECT_EQ(Read().substr(14, 67 - 14), std::string(67 - 14, '\0'));
}

// A fatal error inside the hook ends the program at once: no second box
// and no second call of the hook.
TEST_F(LegacyDataFileTest, FatalErrorInsideTheHookEndsAtOnce) {
  Write(legacy_fixture::File(kThreeCallers));
  static LegacyDataFile* hooked = &file_;
  hooked = &file_;
  // The read of record 4 fails first and starts the hook, whose own read of record 99 fails in
  // turn. The comparison is with the whole output: a second call would print "hook;" twice, and a
  // read that came back would add "returned;".
  EXPECT_EXIT(
      {
        AccessExitHook = [] {
          std::fprintf(stderr, "hook;");
          std::string buffer(67, '\0');
          GetRec(*hooked, 99, buffer.data());
          std::fprintf(stderr, "returned;");
        };
        OpenFile(file_, "CORVUSRS.DAT", 67);
        std::string buffer(67, '\0');
        GetRec(file_, 4, buffer.data());
        platform::Halt(3);
      },
      ::testing::ExitedWithCode(0), ::testing::StrEq("hook;"));
}

// Checks both sides of the limit: 9164 bytes are enough and 9163 are fatal. The lower value is set
// inside the child only, so the parent process goes on.
TEST_F(LegacyDataFileTest, UnitStartNeeds9164FreeBytes) {
  platform::SetFreeMemory(9164);
  LegacyAccessStart();  // enough: returns
  EXPECT_EXIT(
      {
        platform::InstallExitHandler(ReportMessageRow);
        platform::SetFreeMemory(9163);
        LegacyAccessStart();
        platform::Halt(3);
      },
      ::testing::ExitedWithCode(0),
      ::testing::EndsWith(MessageRow("1005: Not enough memory for page stack")));
  // The setting belongs to the process and not to the fixture, so it must not be left at 9164 for
  // the tests that follow.
  platform::SetFreeMemory(-1);
}

}  // namespace
