/*
 * Builds the import's progress line and writes it to the console so that the next call draws over
 * it in place.
 */
#include "platform/console.h"
#include "text/text_ops.h"
#include "tools/importer/import_steps.h"

namespace importer {
namespace {

constexpr size_t kProgressWidth = 80;
constexpr size_t kCountWidth = 6;

}  // namespace

std::string ProgressText(int16_t keyNumber, int32_t read, int32_t written) {
  std::string text = "Working on key --> " + NumToText(keyNumber, 0) + "   records read --> " +
                     NumRight(read, kCountWidth) + "   written --> " +
                     NumRight(written, kCountWidth);
  return text.substr(0, kProgressWidth);
}

void ShowProgressInPlace(const std::string& text, bool lineEnd) {
  const int column = platform::WhereX();
  const int row = platform::WhereY();
  if (lineEnd)
    platform::WriteLn(text);
  else
    platform::Write(text);
  // The cursor goes back to where it stood before the write, even after a line end, so the next
  // text starts on the same spot.
  platform::GotoXY(column, row);
}

}  // namespace importer
