// SPDX-License-Identifier: MIT
// Test seams: input as if typed at the terminal, and a mouse driver without a terminal.
#include "device/simulate.h"

#include <cstring>

#include "device/clock.h"
#include "device/input.h"
#include "device/wait.h"

struct SimulatedDevices {
  bool Driver;
  bool HasPosition;
  uint16_t X, Y;
};

// Zero at the start: no driver and no position until a test asks for them.
static SimulatedDevices Simulated;

void SimulateInput(const uint8_t* bytes, int count) {
  FeedInput(TerminalInput, bytes, count, MonotonicMillis());
}

void SimulateInput(const char* bytes) {
  // The text ends at its first NUL, so input holding a zero byte needs the overload with a count.
  SimulateInput(reinterpret_cast<const uint8_t*>(bytes), static_cast<int>(std::strlen(bytes)));
}

void SimulateMouseDriver(bool present) {
  Simulated.Driver = present;
}

void SimulateDriverPosition(uint16_t x, uint16_t y) {
  Simulated.HasPosition = true;
  Simulated.X = x;
  Simulated.Y = y;
}

bool MouseDriverSimulated() {
  return Simulated.Driver;
}

bool SimulatedDriverPosition(uint16_t& x, uint16_t& y) {
  // Without a position, x and y keep what the caller had in them.
  if (!Simulated.HasPosition) return false;
  x = Simulated.X;
  y = Simulated.Y;
  return true;
}

void ForgetSimulatedPosition() {
  // Only the flag is cleared; whether the driver is present stays as set.
  Simulated.HasPosition = false;
}
