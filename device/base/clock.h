// SPDX-License-Identifier: MIT
// The monotonic clock, for waits and for time-based animation such as the caret's blink.
#pragma once

#include <cstdint>

int64_t MonotonicMicros();
inline int64_t MonotonicMillis() {
  return MonotonicMicros() / 1000;
}
