// Writing caller blocks of the caller text list CALLERS.LST.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/text_file.h"

constexpr int CallerTagCount = 34;

// The 34 tags in canonical order, with their written widths.
struct CallerTag {
  const char* Name;
  size_t Width;
};
extern const CallerTag CallerTags[CallerTagCount];

// One value text for each tag, in canonical order.
using CallerValues = std::array<std::string, CallerTagCount>;

// Sets the value of the tag named `tag`; a tag given no value is written as
// blanks at its width.
void PutCallerValue(CallerValues& values, const char* tag, const std::string& text);

// Appends one block in canonical form; every value is padded to its tag's
// width and never cut. A failed write does not stop the later lines; the
// first DOS error of the block is returned (0: all written), for a writer
// that must know whether its list is whole.
uint16_t WriteCallerBlock(platform::TextFile& out, int32_t number, const CallerValues& values);
