// SPDX-License-Identifier: MIT
#include "tests/unit/simulate.h"

#include <cstring>

#include "device/base/clock.h"
#include "device/console/mouse.h"
#include "device/terminal/input.h"
#include "device/terminal/input_wait.h"

void SimulateInput(const uint8_t* bytes, int count) {
  // The bytes enter the shared decoder state stamped with the current monotonic time.
  FeedInput(TerminalInputState(), bytes, count, MonotonicMillis());
}

void SimulateInput(const char* bytes) {
  // The length comes from strlen, so input holding a zero byte needs the overload with a count.
  SimulateInput(reinterpret_cast<const uint8_t*>(bytes), static_cast<int>(std::strlen(bytes)));
}

void SimulateMouseDriver(bool present) {
  PretendMouseDriverForTests(present);
}
