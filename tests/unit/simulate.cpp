// SPDX-License-Identifier: MIT
#include "tests/unit/simulate.h"

#include <cstring>

#include "device/clock.h"
#include "device/console/mouse.h"
#include "device/input.h"
#include "device/wait.h"

void SimulateInput(const uint8_t* bytes, int count) {
  FeedInput(TerminalInput, bytes, count, MonotonicMillis());
}

void SimulateInput(const char* bytes) {
  SimulateInput(reinterpret_cast<const uint8_t*>(bytes), static_cast<int>(std::strlen(bytes)));
}

void SimulateMouseDriver(bool present) {
  PretendMouseDriverForTests(present);
}
