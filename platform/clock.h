// The system clock and timed waits.
#pragma once

#include <cstdint>

namespace platform {

struct DateTime {
  uint16_t year, month, day, hour, minute, second;
};

DateTime Now();  // local time
// Sleeps `ms` milliseconds on a monotonic clock.
void Delay(uint32_t ms);

}  // namespace platform
