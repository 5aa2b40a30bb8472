// WriteCallerBlock: the canonical block, line for line and byte for byte.
#include "common/caller_list_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_file.h"
#include "tests/common/caller_list_text.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

using halbtest::kListTags;

CallerValues CfgdumpStyleValues(const std::string& name) {
  CallerValues v;
  v.fill("");
  v[0] = name;
  for (int flag : {7, 9, 11, 13, 25}) v[flag] = "N";
  v[12] = "555-1234";
  v[14] = "SECRET";
  v[15] = "-5";
  v[16] = "60";
  v[24] = "Y";
  // 24 and 25 are skipped because they already hold their "Y" and "N".
  for (int number = 17; number < 34; ++number)
    if (number != 24 && number != 25) v[number] = "0";
  return v;
}

// Writes the blocks in the order given to one new file and returns its raw bytes, so that the line
// ends can be compared too.
std::string WriteBlocks(const std::vector<std::pair<int32_t, CallerValues>>& blocks) {
  halbtest::ScratchFolder dir;
  platform::TextFile out;
  EXPECT_EQ(out.Create(dir.File("CALLERS.LST")), 0);
  for (const auto& [number, values] : blocks) WriteCallerBlock(out, number, values);
  // Closed before the file is read back, so that the bytes compared are those of the finished
  // file.
  out.Close();
  return dir.Read("CALLERS.LST");
}

// Only the pair CR LF ends a line. Text behind the last pair is not returned but fails the check
// below: "A\r\nB" gives one line and leaves start at 3 against a size of 4.
std::vector<std::string> SplitCrLf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = bytes.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(bytes.substr(start, at - start));
  EXPECT_EQ(start, bytes.size()) << "the file ends with a line end";
  return lines;
}

TEST(CallerTags, TheThirtyFourTagsInCanonicalOrder) {
  for (size_t i = 0; i < kListTags.size(); ++i) {
    EXPECT_STREQ(CallerTags[i].Name, kListTags[i].name) << "tag " << i + 1;
    EXPECT_EQ(CallerTags[i].Width, kListTags[i].width) << kListTags[i].name;
  }
}

TEST(WriteCallerBlock, WritesTheCanonicalBlock) {
  const CallerValues values = CfgdumpStyleValues("ANNA");
  const std::string bytes = WriteBlocks({{7, values}});
  EXPECT_EQ(bytes, halbtest::CanonicalBlock(7, values));
  const std::vector<std::string> lines = SplitCrLf(bytes);
  // BEGIN-CALLER, 34 tag lines, END-CALLER and an empty line make 37.
  ASSERT_EQ(lines.size(), 37u);
  EXPECT_EQ(lines[0], "BEGIN-CALLER-7");
  EXPECT_EQ(lines[1], "   NAME                  [ANNA                     ]");
  EXPECT_EQ(lines[2], "   BUSINESS              [                              ]");
  EXPECT_EQ(lines[8], "   SHOWADDRESS           [N]");
  EXPECT_EQ(lines[16], "   SECURITY              [-5   ]");
  EXPECT_EQ(lines[23], "   LASTMSGREAD           [0         ]");
  EXPECT_EQ(lines[34], "   KEY                   [0         ]");
  EXPECT_EQ(lines[35], "END-CALLER");
  EXPECT_EQ(lines[36], "");
  // 26 characters up to and including "[", 30 of value and "]" make 57.
  EXPECT_EQ(lines[2].size(), 57u) << "BUSINESS is the longest canonical line";
}

TEST(WriteCallerBlock, ValuesArePaddedButNeverCut) {
  CallerValues values = CfgdumpStyleValues(std::string(10, 'N'));
  std::vector<std::string> lines = SplitCrLf(WriteBlocks({{1, values}}));
  ASSERT_EQ(lines.size(), 37u);
  // NAME is 25 wide, so ten characters are padded and "]" is character 26 + 25 + 1 = 52.
  EXPECT_EQ(lines[1].find(']') + 1, 52u);

  // Each value is now longer than its width (25, 30 and 5), so the closing bracket must move right
  // instead of the text being cut.
  values[0] = std::string(30, 'N');
  values[1] = std::string(40, 'B');
  values[15] = "123456789";
  lines = SplitCrLf(WriteBlocks({{1, values}}));
  ASSERT_EQ(lines.size(), 37u);
  EXPECT_EQ(lines[1], "   NAME                  [" + std::string(30, 'N') + "]");
  EXPECT_EQ(lines[1].size(), 57u);
  EXPECT_EQ(lines[2], "   BUSINESS              [" + std::string(40, 'B') + "]");
  EXPECT_EQ(lines[16], "   SECURITY              [123456789]");
}

TEST(WriteCallerBlock, BlocksFollowOneAnother) {
  const CallerValues first = CfgdumpStyleValues("FIRST");
  const CallerValues second = CfgdumpStyleValues("second case");
  EXPECT_EQ(WriteBlocks({{1, first}, {2, second}, {1000000, first}}),
            halbtest::CanonicalBlock(1, first) + halbtest::CanonicalBlock(2, second) +
                halbtest::CanonicalBlock(1000000, first));
}

}  // namespace
