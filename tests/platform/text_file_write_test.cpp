// Writing DOS text files: CR LF line ends, bytes as given, replacement of
// an existing file, and collected write errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/text_file.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(TextFileWrite, LinesEndWithCrLf) {
  halbtest::ScratchFolder dir;
  platform::TextFile file;
  ASSERT_EQ(file.Create(dir.File("OUT.LST")), 0);
  EXPECT_TRUE(file.IsOpen());
  file.Write("ab");
  file.WriteLine("c");
  file.WriteLine();
  file.WriteLine(halbtest::Bytes("\0\xff\n"));
  file.Write("tail");
  EXPECT_EQ(file.TakeError(), 0);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(dir.Read("OUT.LST"), halbtest::Bytes("abc\r\n\r\n\0\xff\n\r\ntail"));
}

TEST(TextFileWrite, CreateReplacesAnExistingFile) {
  halbtest::ScratchFolder dir;
  dir.Write("OUT.LST", std::string(5000, 'z'));
  platform::TextFile file;
  ASSERT_EQ(file.Create(dir.File("OUT.LST")), 0);
  file.WriteLine("new");
  file.Close();
  EXPECT_EQ(dir.Read("OUT.LST"), "new\r\n");
}

TEST(TextFileWrite, NothingWrittenLeavesAnEmptyFile) {
  halbtest::ScratchFolder dir;
  dir.Write("OUT.LST", "old");
  platform::TextFile file;
  ASSERT_EQ(file.Create(dir.File("OUT.LST")), 0);
  file.Close();
  EXPECT_TRUE(std::filesystem::exists(dir.File("OUT.LST")));
  EXPECT_EQ(dir.Read("OUT.LST"), "");
}

TEST(TextFileWrite, CreateFailsOnAFolderOrAMissingPath) {
  halbtest::ScratchFolder dir;
  std::filesystem::create_directory(dir.File("SUB"));
  platform::TextFile file;
  EXPECT_NE(file.Create(dir.File("SUB")), 0);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("SUB")));
  EXPECT_EQ(file.Create(dir.File("NODIR/OUT.LST")), 3);
  EXPECT_FALSE(file.IsOpen());
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A list that carries passwords: made for its owner alone under any umask,
// while a list it replaces keeps the mode the operator gave that file.
TEST(TextFileWrite, PrivateCreateMakesOwnerOnlyFilesAndKeepsAReplacedFilesMode) {
  const struct {
    mode_t umask;
    mode_t existing;  // 0: no file before
    mode_t expected;
  } cases[] = {
      {022, 0, 0600},    {0, 0, 0600},      {077, 0, 0600},    {0277, 0, 0600},
      {022, 0644, 0644}, {077, 0640, 0640}, {022, 0600, 0600},
  };
  for (const auto& c : cases) {
    halbtest::ScratchFolder dir;
    const std::string path = dir.File("CALLERS.LST");
    if (c.existing != 0) {
      dir.Write("CALLERS.LST", std::string(300, 'z'));
      ASSERT_EQ(chmod(path.c_str(), c.existing), 0);
    }
    const mode_t before = umask(c.umask);
    platform::TextFile file;
    const uint16_t code = file.CreatePrivate(path);
    file.WriteLine("new");
    file.Close();
    umask(before);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(ModeOf(path), c.expected)
        << std::oct << "umask " << c.umask << ", existing " << c.existing;
    EXPECT_EQ(dir.Read("CALLERS.LST"), "new\r\n");
  }
}

TEST(TextFileWrite, PrivateCreateFailsOnAFolderOrAMissingPath) {
  halbtest::ScratchFolder dir;
  std::filesystem::create_directory(dir.File("SUB"));
  platform::TextFile file;
  EXPECT_EQ(file.CreatePrivate(dir.File("SUB")), 5);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.CreatePrivate(dir.File("NODIR/OUT.LST")), 3);
  EXPECT_FALSE(file.IsOpen());
}

// A device that is always full: every write fails. The errors must be
// collected (and handed out) rather than stop the program or be lost.
TEST(TextFileWrite, WriteErrorsAreCollectedNotFatal) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  platform::TextFile file;
  ASSERT_EQ(file.Create("/dev/full"), 0);
  bool sawError = false;
  for (int i = 0; i < 20000; ++i) {
    file.WriteLine("   NAME                  [ANNA                     ]");
    if (file.TakeError() != 0) sawError = true;
  }
  if (file.Close() != 0) sawError = true;
  if (file.TakeError() != 0) sawError = true;
  EXPECT_TRUE(sawError) << "a failed write must show in the error state";
}

}  // namespace
