// The error box of the access unit's fatal-error report, and the screen
// clean-up after it; parts of the report, apart for checks of the screen.
#pragma once

#include <cstdint>

void DrawAccessErrorBox(uint16_t code);
void ClearAfterAccessError();
