/*
 * Splits the local time into its parts, and waits by the monotonic clock, which setting the system
 * time does not move.
 */
#include "platform/clock.h"

#include <time.h>

#include <cerrno>

namespace platform {

DateTime Now() {
  time_t t = time(nullptr);
  struct tm local;
  localtime_r(&t, &local);
  return DateTime{
      static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
      static_cast<uint16_t>(local.tm_mday),        static_cast<uint16_t>(local.tm_hour),
      static_cast<uint16_t>(local.tm_min),         static_cast<uint16_t>(local.tm_sec)};
}

void Delay(uint32_t ms) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  struct timespec until = now;
  until.tv_sec += ms / 1000;
  until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  // Nanoseconds must stay below one second: 0.7 s plus 500 ms gives 1.2 s, carried as 1 s and 0.2
  // s.
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  // The deadline is absolute, so a wait resumed after a signal does not grow longer.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace platform
