// The error texts, the mapping of DOS codes, and the error box on the
// screen model.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "tests/tools/rostdump/console_for_tests.h"
#include "tools/rostdump/access_error_box.h"
#include "tools/rostdump/access_errors.h"

namespace {

// The codes expected to give an empty text include 0 and the neighbours of known ones: 107 follows
// 106 and 1006 follows 1005, so a lookup that runs past either group fails here.
TEST(AccessErrorText, KnownCodesHaveTheirTextsAndOthersNone) {
  const struct {
    uint16_t code;
    const char* text;
  } cases[] = {
      {1, "Invalid DOS function code"},
      {2, "File not found"},
      {5, "File access denied"},
      {17, "Cannot rename across drives"},
      {100, "Disk read error"},
      {101, "Disk write error"},
      {106, "Invalid numeric format"},
      {204, "Invalid pointer operation"},
      {1000, "Record size is greater than MaxDataRecSize"},
      {1003, "Data File created with different record size"},
      {1004, "Index File created with different key or page size"},
      {1005, "Not enough memory for page stack"},
      {0, ""},
      {7, ""},
      {107, ""},
      {1006, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AccessErrorText(c.code), c.text) << c.code;
}

// A code with a text of its own passes through whatever the fallback, as 5 does with 101. Codes 32
// and 33 both become 5, again ignoring the fallback. The rest take the fallback: 30 with 100 gives
// 100, 29 with 101 gives 101.
TEST(AccessCodeFromDos, SharedCodesPassAndOtherFailuresTakeTheOperationsCode) {
  const struct {
    uint16_t dos, fallback, code;
  } cases[] = {
      {0, 100, 0},  // success stays success
      {2, 100, 2},    {3, 100, 3},   {4, 100, 4},   {5, 101, 5},
      {6, 100, 6},    {12, 100, 12}, {17, 100, 17}, {32, 100, 5},  // sharing violation
      {33, 101, 5},                                                // lock violation
      {30, 100, 100},                                              // read fault
      {29, 101, 101},                                              // write fault
      {39, 101, 101},                                              // disk full
      {21, 100, 100},                                              // drive not ready
      {7, 101, 101},                                               // no text of its own
  };
  for (const auto& c : cases) EXPECT_EQ(AccessCodeFromDos(c.dos, c.fallback), c.code) << c.dos;
}

// The fill attribute 0x1E differs from the box's 0x0F and from the 0x07 left after clean-up, so a
// cell that was missed or wrongly touched shows up in the attribute checks.
class AccessErrorBoxTest : public ::testing::Test {
 protected:
  // A screen full of text in blue, so that clearing and colours show.
  void SetUp() override {
    // Comes first because the window, colour and writes below act on the console it attaches.
    QuietConsole();
    platform::Window(1, 1, 80, 25);
    platform::SetTextAttr(0x1E);
    platform::ClrScr();
    // Row 25 is left blank by this fill.
    for (int row = 1; row <= 24; ++row) {
      platform::GotoXY(1, row);
      platform::Write(std::string(80, 'x'));
    }
  }
};

// `inside` must be 69 characters wide: 4 + 1 + 69 + 1 + 5 makes the 80 columns of a row and puts
// the frame in columns 5 and 75.
std::string Row(const std::string& inside, char left, char right) {
  return std::string(4, 'x') + left + inside + right + std::string(5, 'x');
}

TEST_F(AccessErrorBoxTest, FramedBoxWithCentredTitleAndMessage) {
  DrawAccessErrorBox(1003);
  // The title with its two blanks takes 28 of the 69 inner columns. The 41 left over cannot be
  // halved, so the right side gets the extra one: 20 + 28 + 21.
  const std::string rule20(20, '\xCD'), rule21(21, '\xCD');
  EXPECT_EQ(platform::ScreenRow(17), std::string(80, 'x'));
  EXPECT_EQ(platform::ScreenRow(18),
            Row(rule20 + " CORVENTA MAIL Access Error " + rule21, '\xC9', '\xBB'));
  std::string message = "  1003: Data File created with different record size";
  message.resize(69, ' ');
  EXPECT_EQ(platform::ScreenRow(19), Row(std::string(69, ' '), '\xBA', '\xBA'));
  EXPECT_EQ(platform::ScreenRow(20), Row(message, '\xBA', '\xBA'));
  EXPECT_EQ(platform::ScreenRow(21), Row(std::string(69, ' '), '\xBA', '\xBA'));
  EXPECT_EQ(platform::ScreenRow(22), Row(std::string(69, ' '), '\xBA', '\xBA'));
  EXPECT_EQ(platform::ScreenRow(23), Row(std::string(69, '\xCD'), '\xC8', '\xBC'));
  EXPECT_EQ(platform::ScreenRow(24), std::string(80, 'x'));
  for (int row = 18; row <= 23; ++row) {
    for (int column = 5; column <= 75; ++column) {
      // ASSERT stops at the first wrong cell instead of reporting up to 6 x 71 of them.
      ASSERT_EQ(platform::ScreenAttr(column, row), 0x0F) << column << "," << row;
    }
    EXPECT_EQ(platform::ScreenAttr(4, row), 0x1E);
    EXPECT_EQ(platform::ScreenAttr(76, row), 0x1E);
  }
}

TEST_F(AccessErrorBoxTest, CodeWithoutTextShowsTheNumberAlone) {
  DrawAccessErrorBox(7);
  // Without a text the colon goes too, not just the words after it.
  std::string message = "  7";
  message.resize(69, ' ');
  EXPECT_EQ(platform::ScreenRow(20), Row(message, '\xBA', '\xBA'));
}

TEST_F(AccessErrorBoxTest, CleanUpClearsRow24AndTheIntensityBit) {
  DrawAccessErrorBox(100);
  // Taken before the clean-up, which must leave the box itself on the screen.
  const std::string box = platform::ScreenRow(20);
  ClearAfterAccessError();
  EXPECT_EQ(platform::ScreenRow(24), std::string(80, ' '));
  EXPECT_EQ(platform::ScreenAttr(1, 24), 0x07);
  EXPECT_EQ(platform::ScreenAttr(80, 24), 0x07);
  EXPECT_EQ(platform::ScreenRow(20), box);
  EXPECT_EQ(platform::ScreenRow(25), std::string(80, ' '));
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 24);
  // 0x0F without the intensity bit 0x08 is 0x07.
  EXPECT_EQ(platform::TextAttr(), 0x07);
  // The whole screen is the window again.
  platform::GotoXY(80, 1);
  // GotoXY counts within the current window, so column 80 can be reached only if the window is
  // full width.
  EXPECT_EQ(platform::WhereX(), 80);
}

}  // namespace
