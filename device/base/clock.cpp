// SPDX-License-Identifier: MIT
#include "device/base/clock.h"

#include <ctime>

int64_t MonotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Part microseconds are cut off: 2 s and 1999 ns give 2000001.
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
