#include "tools/rostdump/access_error_box.h"

#include <string>

#include "platform/console.h"
#include "text/text_ops.h"
#include "tools/rostdump/access_errors.h"

namespace {

// The box: a double-line frame on the 80 x 25 screen, white on black.
constexpr int kBoxLeft = 5;
constexpr int kBoxTop = 18;
constexpr int kBoxRight = 75;
constexpr int kBoxBottom = 23;
// Text inside the box keeps one column clear of the frame on either side.
constexpr int kInnerLeft = kBoxLeft + 2;
constexpr int kInnerTop = kBoxTop + 1;
constexpr int kInnerRight = kBoxRight - 2;
constexpr int kInnerBottom = kBoxBottom - 1;
// The message stands at column 2, row 2 of the inner area.
constexpr int kMessageColumn = kInnerLeft + 1;
constexpr int kMessageRow = kInnerTop + 1;

constexpr uint8_t kWhiteOnBlack = 0x0F;
constexpr uint8_t kIntensityBit = 0x08;
constexpr int kCleanupRow = 24;

// Frame characters of the PC character set.
constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD';
constexpr char kVertical = '\xBA';

const char kBoxTitle[] = " CORVENTA MAIL Access Error ";

void PutAt(int column, int row, const std::string& text) {
  platform::GotoXY(column, row);
  platform::Write(text);
}

void DrawFrame() {
  const std::string rule(kBoxRight - kBoxLeft - 1, kHorizontal);
  PutAt(kBoxLeft, kBoxTop, kTopLeft + rule + kTopRight);
  for (int row = kBoxTop + 1; row < kBoxBottom; ++row) {
    PutAt(kBoxLeft, row, std::string(1, kVertical));
    PutAt(kBoxRight, row, std::string(1, kVertical));
  }
  PutAt(kBoxLeft, kBoxBottom, kBottomLeft + rule + kBottomRight);
  const int titleWidth = static_cast<int>(sizeof(kBoxTitle)) - 1;
  const int boxWidth = kBoxRight - kBoxLeft + 1;
  PutAt(kBoxLeft + (boxWidth - titleWidth) / 2, kBoxTop, kBoxTitle);
}

void ClearInside() {
  platform::Window(kBoxLeft + 1, kBoxTop + 1, kBoxRight - 1, kBoxBottom - 1);
  platform::ClrScr();
  platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
}

}  // namespace

void DrawAccessErrorBox(uint16_t code) {
  std::string text = AccessErrorText(code);
  if (!text.empty()) text = ": " + text;
  platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
  platform::SetTextAttr(kWhiteOnBlack);
  ClearInside();
  DrawFrame();
  platform::Window(kInnerLeft, kInnerTop, kInnerRight, kInnerBottom);
  PutAt(kMessageColumn, kMessageRow, NumToText(code, 0) + text);
}

void ClearAfterAccessError() {
  platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
  platform::SetTextAttr(platform::TextAttr() & ~kIntensityBit);
  // Clearing a one-row window from its first column is clearing that row
  // to its end, and leaves the cursor at column 1.
  platform::Window(1, kCleanupRow, platform::kScreenColumns, kCleanupRow);
  platform::ClrScr();
  platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
  platform::GotoXY(1, kCleanupRow);
}
