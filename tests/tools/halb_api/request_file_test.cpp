// The request file: INIT, reading, the version check, what a request run
// carries over, the failures of the file, and where the file lies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/halb_api/halb_api_fixture.h"

namespace halb_api_test {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so each starts with fresh folders and no request
// file.
class RequestFileTest : public HalbApiFixture, public testing::Test {};

// A file with every field away from the built-in record.
std::string ChangedFile() {
  // The old line has 22 characters, longer than the lines the tests store over it, so leftovers
  // past the new length can be checked. Service 10, refused in the built-in record, is accepted
  // here, and service 3 is refused.
  std::string file = WithRequestLine(BuiltInFile(), "1 PENDING, 2 NEWS.G01 ");
  file[kReservedOffset] = 0x5A;
  file[kFlagsOffset + 10 - 1] = 1;
  file[kFlagsOffset + 3 - 1] = 0;
  return file;
}

TEST_F(RequestFileTest, InitInAnyCaseWritesBuiltInRecord) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"INIT"}, {"init"}, {"InIt"}, {"INIT", "10", "junk,"}}) {
    // Removed before each pass; otherwise the record of the previous pass would satisfy the
    // comparison even if this INIT wrote nothing.
    fs::remove(requestFile);
    const RunResult run = RunWith(args);
    EXPECT_EQ(run.exitCode, 0) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_EQ(halbtest::ReadFile(requestFile), BuiltInFile()) << args[0];
  }
  ExpectNothingElsewhere();
}

// The old file has 155 + 45 = 200 bytes and version 11. INIT succeeds where a request run would
// stop at the version, and the exact comparison shows that the 45 extra bytes are gone.
TEST_F(RequestFileTest, InitReplacesChangedLongerFileOfOtherVersion) {
  std::string file = ChangedFile() + std::string(45, '\xEE');
  file[kVersionOffset] = 11;
  halbtest::WriteFile(requestFile, file);
  EXPECT_EQ(RunWith({"init"}).exitCode, 0);
  EXPECT_EQ(halbtest::ReadFile(requestFile), BuiltInFile());
}

// A request run does not create the file it misses; that is left to INIT.
TEST_F(RequestFileTest, MissingFileCannotBeRead) {
  const RunResult run = RunWith({"1"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, CannotRead());
  EXPECT_FALSE(halbtest::FileExists(requestFile));
  ExpectNothingElsewhere();
}

// The lengths are 0, 1 and 154, the last one byte short of a record. The length counts before the
// content: a single byte holding the right version still gives code 3, and the short file is left
// as it was.
TEST_F(RequestFileTest, FileShorterThanRecordCannotBeRead) {
  for (const size_t length : {size_t{0}, size_t{1}, kRecordSize - 1}) {
    const std::string file = BuiltInFile().substr(0, length);
    halbtest::WriteFile(requestFile, file);
    const RunResult run = RunWith({"1"});
    EXPECT_EQ(run.exitCode, 3) << length;
    EXPECT_EQ(run.out, CannotRead()) << length;
    EXPECT_EQ(halbtest::ReadFile(requestFile), file) << length;
  }
}

TEST_F(RequestFileTest, LongerFileIsReadFromItsStartAndWrittenBackWhole) {
  const std::string first = ChangedFile();
  halbtest::WriteFile(requestFile, first + std::string(45, '\xEE'));
  const RunResult run = RunWith({"1"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  // The 200 bytes shrink to one record of 155. The length byte falls from 22 to 2, and "PENDING, 2
  // NEWS.G01 " stays behind the new line "1 " as leftover bytes.
  EXPECT_EQ(halbtest::ReadFile(requestFile), WithRequestLine(first, "1 "));
}

TEST_F(RequestFileTest, RequestRunCarriesReservedAndFlagsOver) {
  const std::string file = ChangedFile();
  halbtest::WriteFile(requestFile, file);
  // Service 10 passes because `ChangedFile` sets its flag; with the built-in record it would be
  // refused. The stored line shows how arguments are joined: letters in upper case and a blank
  // after each argument, the last included.
  EXPECT_EQ(RunWith({"10,", "2", "x"}).exitCode, 0);
  EXPECT_EQ(halbtest::ReadFile(requestFile), WithRequestLine(file, "10, 2 X "));
}

// Flags 2 and 0xFF are not zero and still refuse, so a test for nonzero would be wrong in the
// program. Service 25, off in the built-in record, is switched on by a 1.
TEST_F(RequestFileTest, OnlyFlagOneAccepts) {
  std::string file = BuiltInFile();
  file[kFlagsOffset + 5 - 1] = 2;
  file[kFlagsOffset + 6 - 1] = '\xFF';
  file[kFlagsOffset + 25 - 1] = 1;
  halbtest::WriteFile(requestFile, file);
  for (const int service : {5, 6}) {
    const RunResult run = RunWith({std::to_string(service)});
    EXPECT_EQ(run.exitCode, 6) << service;
    EXPECT_EQ(run.out,
              FailureOutput({"HALB_API - unsupported service " + std::to_string(service)}));
  }
  // Compared before the accepted run below, which rewrites the request line.
  EXPECT_EQ(halbtest::ReadFile(requestFile), file);
  EXPECT_EQ(RunWith({"25"}).exitCode, 0);
  EXPECT_EQ(halbtest::ReadFile(requestFile), WithRequestLine(file, "25 "));
}

// Neighbours on both sides of version 12 and both ends of the byte's range. 255 must appear as
// "255.3", so the version is printed as an unsigned number.
TEST_F(RequestFileTest, OtherVersionIsRefusedAndKept) {
  for (const int version : {11, 13, 0, 255}) {
    std::string file = ChangedFile();
    file[kVersionOffset] = static_cast<char>(version);
    halbtest::WriteFile(requestFile, file);
    const RunResult run = RunWith({"1"});
    EXPECT_EQ(run.exitCode, 4) << version;
    EXPECT_EQ(run.out, FailureOutput({"HALB_API - version mismatch " + requestFile + " (Ver " +
                                      std::to_string(version) + ".3)"}));
    EXPECT_EQ(halbtest::ReadFile(requestFile), file) << version;
  }
}

// A folder of that name can be neither read nor replaced: the request run gives 3, INIT gives 2,
// and the folder is still there after both.
TEST_F(RequestFileTest, FolderInPlaceOfFile) {
  fs::create_directory(requestFile);
  RunResult run = RunWith({"1"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, CannotRead());
  run = RunWith({"INIT"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, CannotCreate());
  EXPECT_TRUE(fs::is_directory(requestFile));
}

// A file size limit cuts the write of the record short: only a whole record
// counts as written.
class ShortWriteTest : public RequestFileTest, public testing::WithParamInterface<long> {
 protected:
  // Like `RunWith`, but with the limit of the current parameter, which the options carry to the
  // run.
  RunResult RunLimited(const std::vector<std::string>& args) {
    RunOptions options;
    options.program = program;
    options.args = args;
    options.folder = elsewhere.Path();
    options.fileSizeLimit = GetParam();
    return RunProgram(options);
  }
};

// Same text as a failed write-back, so the exit code tells the two apart: 2 for INIT, 5 for a
// request run.
TEST_P(ShortWriteTest, InitFailsWithTwo) {
  const RunResult run = RunLimited({"INIT"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, CannotCreate());
}

TEST_P(ShortWriteTest, WriteBackFailsWithFive) {
  // Written by the test process, which is not under the limit, so the run finds a whole record to
  // read and fails only when writing.
  halbtest::WriteFile(requestFile, BuiltInFile());
  const RunResult run = RunLimited({"1"});
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_EQ(run.out, CannotCreate());
}

// No byte at all, part of the record, and 154, one byte short of the full 155.
INSTANTIATE_TEST_SUITE_P(HalbApi, ShortWriteTest, testing::Values(0L, 100L, 154L),
                         [](const testing::TestParamInfo<long>& info) {
                           return "LimitAt" + std::to_string(info.param);
                         });

// Where the file lies: beside the program as it was started, found along
// PATH when started without a folder, and beside a link to it.
class FileLocationTest : public RequestFileTest {
 protected:
  // `executed` is the file that is started, `argv0` the name the program is told. They are
  // separate so that a start by bare name, as a shell does after searching PATH, can be imitated.
  // An empty `pathVariable` leaves PATH out of the options.
  RunResult RunAs(const std::string& executed, const std::string& argv0,
                  const std::vector<std::string>& args, const std::string& pathVariable = "") {
    RunOptions options;
    options.program = executed;
    options.argv0 = argv0;
    options.args = args;
    options.folder = elsewhere.Path();
    if (!pathVariable.empty()) options.env = {"PATH=" + pathVariable};
    return RunProgram(options);
  }
};

TEST_F(FileLocationTest, ProgramFoundAlongPath) {
  // The first entry does not exist, so the search has to go on to the second, the folder of the
  // program.
  const std::string path = "/nonexistent-halb-folder:" + home.Path() + ":/usr/bin:/bin";
  EXPECT_EQ(RunAs(program, "halb_api", {"INIT"}, path).exitCode, 0);
  EXPECT_EQ(halbtest::ReadFile(requestFile), BuiltInFile());
  ExpectNothingElsewhere();
  // The second run must find the file again by the same search, this time to read it and write it
  // back.
  const RunResult run = RunAs(program, "halb_api", {"7", "120"}, path);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(halbtest::ReadFile(requestFile), WithRequestLine(BuiltInFile(), "7 120 "));
}

// The program and the link lie in different folders, which makes the choice visible: the file
// appears beside the link and not beside the program it points to.
TEST_F(FileLocationTest, LinkIsNotResolved) {
  halbtest::ScratchFolder linkFolder;
  const std::string link = linkFolder / "halb_api";
  fs::create_symlink(program, link);
  EXPECT_EQ(RunAs(link, link, {"INIT"}).exitCode, 0);
  EXPECT_EQ(halbtest::ReadFile(linkFolder / "HALB_API.DAT"), BuiltInFile());
  EXPECT_FALSE(halbtest::FileExists(requestFile));
  // A request run through the link succeeds only if it looks where INIT wrote; beside the real
  // program there is no file, which would give code 3.
  const RunResult run = RunAs(link, link, {"1"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
}

// DOS names ignore case: a file the host wrote in lower case is the request
// file, and it is written back under its own name.
TEST_F(FileLocationTest, FileInOtherCaseIsUsed) {
  const std::string lowerCase = home / "halb_api.dat";
  halbtest::WriteFile(lowerCase, BuiltInFile());
  const RunResult run = RunWith({"16"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(halbtest::ReadFile(lowerCase), WithRequestLine(BuiltInFile(), "16 "));
  // No second file in upper case may appear next to the one that was used.
  EXPECT_FALSE(halbtest::FileExists(requestFile));
}

// A folder path far beyond 127 characters still names the file beside the
// program, in the messages too.
TEST_F(FileLocationTest, LongFolderPathIsKeptWhole) {
  // The two folder names and their slashes alone make 202 characters, on top of the scratch
  // folder's path.
  const std::string deep = home.Path() + "/" + std::string(100, 'd') + "/" + std::string(100, 'e');
  fs::create_directories(deep);
  const std::string deepProgram = InstallProgram(deep);
  const std::string deepFile = deep + "/HALB_API.DAT";
  // The three runs follow the life of the file: missing, so the message must name the full path;
  // created by INIT; then read and written back by a request. A path cut short in one of these
  // steps would miss the file in `deep`.
  RunResult run = RunAs(deepProgram, deepProgram, {"1"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, FailureOutput({"HALB_API - cannot read " + deepFile, "",
                                    "Type \"HALB_API init\" to initialize"}));
  EXPECT_EQ(RunAs(deepProgram, deepProgram, {"INIT"}).exitCode, 0);
  EXPECT_EQ(RunAs(deepProgram, deepProgram, {"13"}).exitCode, 0);
  EXPECT_EQ(halbtest::ReadFile(deepFile), WithRequestLine(BuiltInFile(), "13 "));
  EXPECT_FALSE(halbtest::FileExists(requestFile));
}

}  // namespace
}  // namespace halb_api_test
