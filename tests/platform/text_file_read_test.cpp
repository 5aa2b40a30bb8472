// Reading DOS text files: where lines end, where reading stops, and what
// happens to long lines and odd bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

using Lines = std::vector<std::string>;

// Ctrl-Z ends a DOS text wherever it stands, even if more bytes follow.
constexpr char kCtrlZ = '\x1a';

// Reads every line the way the programs do: while not at the end, read a
// line. A reader that never reaches its end is stopped and reported.
Lines ReadAllLines(const std::string& bytes, bool* stopped = nullptr) {
  halbtest::ScratchFolder dir;
  dir.Write("IN.TXT", bytes);
  platform::TextFile file;
  EXPECT_EQ(file.OpenRead(dir.File("IN.TXT")), 0);
  Lines lines;
  // A line uses up at least one byte, so a correct reader cannot give more lines than there are
  // bytes; the 2 is a margin. Beyond that the reader is stuck, and the loop must be broken off or
  // it would fill the memory.
  const size_t limit = bytes.size() + 2;
  while (!file.Eof()) {
    if (lines.size() > limit) {
      ADD_FAILURE() << "reading does not reach the end of the file";
      if (stopped) *stopped = true;
      break;
    }
    lines.push_back(file.ReadLine());
  }
  // Reading past the end must do no harm: it gives an empty line and leaves Eof true.
  EXPECT_EQ(file.ReadLine(), "") << "a read at the end gives the empty text";
  EXPECT_TRUE(file.Eof());
  file.Close();
  return lines;
}

struct ReadCase {
  // Serves both as the message on failure and, through CaseName, as part of the test's name, so it
  // must differ from case to case.
  const char* what;
  std::string bytes;
  Lines lines;
};

// GoogleTest finds this function by the type of its argument; without it a failure would show the
// raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.what;
}

class TextFileReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TextFileReadTest, SplitsLinesByTheDosRules) {
  EXPECT_EQ(ReadAllLines(GetParam().bytes), GetParam().lines) << GetParam().what;
}

// The longest line that ReadLine gives back whole.
const std::string k255(255, 'a');

// "CR LF ends a line" becomes CR_LF_ends_a_line.
std::string CaseName(const ::testing::TestParamInfo<ReadCase>& info) {
  std::string name;
  // Test names may hold only letters, digits and underscores. The cast is needed because isalnum
  // is undefined for negative char values.
  for (char c : std::string(info.param.what))
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Some literals are split after \x1a because a hex escape takes in the hex digits that follow, so
// a "c" right behind it would become part of the number. The NUL case goes through
// halbtest::Bytes, as a string made from a bare literal would end at the first NUL. In "a\r\n\nb"
// the first LF belongs to the CR and the second opens the next line, which gives "a" and "\nb".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFileReadTest,
    ::testing::Values(
        ReadCase{"empty file", "", {}},
        ReadCase{"CR LF ends a line", "abc\r\ndef\r\n", {"abc", "def"}},
        ReadCase{"last line without line end", "abc\r\ndef", {"abc", "def"}},
        ReadCase{"no line end at all", "abc", {"abc"}},
        ReadCase{"CR alone ends a line", "abc\rdef\r", {"abc", "def"}},
        ReadCase{"CR CR LF: an empty line between", "a\r\r\nb", {"a", "", "b"}},
        ReadCase{"only the LF right after CR belongs to it", "a\r\n\nb", {"a", "\nb"}},
        ReadCase{"stray LF is a character", "a\nb\r\nc\n", {"a\nb", "c\n"}},
        ReadCase{"LF CR: LF is a character", "a\n\rb", {"a\n", "b"}},
        ReadCase{"empty lines", "\r\n\r\n", {"", ""}},
        ReadCase{"Ctrl-Z inside a line stops reading",
                 "ab\x1a"
                 "cd\r\nef\r\n",
                 {"ab"}},
        ReadCase{"Ctrl-Z at a line start", "ab\r\n\x1a\r\ncd\r\n", {"ab"}},
        ReadCase{"Ctrl-Z right after CR", "ab\r\x1a\ncd", {"ab"}},
        ReadCase{"Ctrl-Z as the first byte",
                 "\x1a"
                 "abc\r\n",
                 {}},
        ReadCase{"NUL bytes are characters",
                 halbtest::Bytes("a\0b\r\n\0\r\n"),
                 {halbtest::Bytes("a\0b"), halbtest::Bytes("\0")}},
        ReadCase{"255 characters are kept whole", k255 + "\r\nb", {k255, "b"}},
        ReadCase{"256th character and the rest are skipped", k255 + "xyz\r\nb", {k255, "b"}},
        ReadCase{"a stray LF in the skipped rest is skipped too", k255 + "x\ny\r\nb", {k255, "b"}},
        ReadCase{"CR alone after a long line", k255 + "xyz\rb", {k255, "b"}},
        ReadCase{"Ctrl-Z in the skipped rest stops reading",
                 k255 + "xyz\x1a"
                        "b\r\nc",
                 {k255}}),
    CaseName);

TEST(TextFileRead, EveryByteButCrAndCtrlZIsACharacter) {
  std::string line;
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != kCtrlZ) line += static_cast<char>(b);
  // 256 values less two are 254, short enough that the limit of 255 cuts nothing off.
  ASSERT_EQ(line.size(), 254u);
  // The same line is read twice, once ended by CR LF and once by the end of the file.
  EXPECT_EQ(ReadAllLines(line + "\r\n" + line), (Lines{line, line}));
}

TEST(TextFileRead, LineOfOneHundredThousandCharacters) {
  const std::string longLine(100000, 'x');
  // The 99745 characters after the first 255 are skipped up to the line end, and the next line
  // must come out unharmed.
  EXPECT_EQ(ReadAllLines(longLine + "\r\nnext\r\n"), (Lines{std::string(255, 'x'), "next"}));
  EXPECT_EQ(ReadAllLines(longLine), (Lines{std::string(255, 'x')}));
}

// Many lines of every length from 0 to 300, ended by CR LF, CR alone or
// CR LF with a stray LF inside, so that line ends, cut lines and the LF that
// follows a CR fall on every position of whatever buffer the reader uses.
TEST(TextFileRead, LinesAcrossBufferBoundaries) {
  std::string bytes;
  Lines expected;
  for (int i = 0; i < 3000; ++i) {
    const size_t length = static_cast<size_t>((i * 37) % 301);
    std::string line(length, static_cast<char>('a' + i % 26));
    // The LF goes to the second place, not the first: after a line ended by CR alone, a leading LF
    // would be taken as part of that line end.
    if (i % 5 == 0 && length > 2) line[1] = '\n';
    bytes += line;
    bytes += (i % 3 == 0) ? "\r" : "\r\n";
    // What the reader should give is the line cut at 255; shorter lines stay as they are.
    expected.push_back(line.substr(0, 255));
  }
  bool stopped = false;
  const Lines got = ReadAllLines(bytes, &stopped);
  ASSERT_FALSE(stopped);
  ASSERT_EQ(got.size(), expected.size());
  // One wrong split shifts all lines after it, so the first difference ends the test.
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "line " << i + 1;
}

TEST(TextFileOpen, MissingFileOrFolderGivesTheDosCode) {
  halbtest::ScratchFolder dir;
  platform::TextFile file;
  // A missing file in an existing folder gives 2, a missing folder 3, and in both cases the object
  // stays closed.
  EXPECT_EQ(file.OpenRead(dir.File("NONE.TXT")), 2);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.OpenRead(dir.File("NODIR/NONE.TXT")), 3);
  EXPECT_FALSE(file.IsOpen());
}

TEST(TextFileOpen, NamesMatchWithoutCase) {
  halbtest::ScratchFolder dir;
  dir.Write("corventa.cnf", "abc\r\n");
  platform::TextFile file;
  // The file is stored in lower case and asked for in upper case, so the name has to be matched
  // even on a file system that tells the two apart.
  ASSERT_EQ(file.OpenRead(dir.File("CORVENTA.CNF")), 0);
  EXPECT_EQ(file.ReadLine(), "abc");
}

}  // namespace
