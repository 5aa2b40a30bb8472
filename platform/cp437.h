// The PC character set as Unicode, for drawing on a terminal.
#pragma once

#include <cstdint>

namespace platform {

// The UTF-8 form of PC character `c`.
const char* Cp437ToUtf8(uint8_t c);

}  // namespace platform
