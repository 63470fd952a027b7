// SPDX-License-Identifier: MIT
// Mouse driver interface over the terminal's pointer reports. The terminal reports whole
// cells of its window, which the view maps to cells of the screen; the driver's units are 8
// per cell, so a cell's report reads as its top-left unit.
// The terminal draws its own pointer, so showing and hiding only keep the driver's count.
#include "device/console/mouse.h"

#include "device/base/signal_flags.h"
#include "device/program/program.h"
#include "device/terminal/frames.h"
#include "device/terminal/input.h"
#include "device/terminal/input_wait.h"
#include "device/terminal/link.h"
#include "device/terminal/terminal.h"
#include "device/terminal/window.h"

constexpr uint16_t UnitsPerCell = 8;

// The range after a reset covers the whole 80x50 screen.
constexpr uint16_t DefaultMaxX = 80 * UnitsPerCell - 1;
constexpr uint16_t DefaultMaxY = 50 * UnitsPerCell - 1;

struct MouseDriver {
  bool Present;
  int HideCount;  // the pointer shows while it is 0
  uint16_t MinX, MaxX, MinY, MaxY;
};

static MouseDriver Driver;

// Set by unit tests, which have no terminal: the next reset finds a driver anyway.
static bool DriverPretended = false;

static uint16_t Clamp(int value, uint16_t low, uint16_t high) {
  if (value < low) return low;
  if (value > high) return high;
  return static_cast<uint16_t>(value);
}

static int UnitsOfCell(int cell) {
  return (cell - 1) * UnitsPerCell;
}

// The pointer in driver units, clamped to the range, as the terminal last reported it.
static void DriverPosition(uint16_t& x, uint16_t& y) {
  PointerReport pointer = LatestPointer(TerminalInputState());
  x = Clamp(UnitsOfCell(ScreenColumnAt(pointer.Column)), Driver.MinX, Driver.MaxX);
  y = Clamp(UnitsOfCell(ScreenRowAt(pointer.Row)), Driver.MinY, Driver.MaxY);
}

void PretendMouseDriverForTests(bool present) {
  DriverPretended = present;
}

uint16_t HorizontalOfUnits(uint16_t x) {
  return static_cast<uint16_t>(x >> 1);
}

uint16_t ColumnOfUnits(uint16_t x) {
  return static_cast<uint16_t>((HorizontalOfUnits(x) >> 2) + 1);
}

uint16_t RowOfUnits(uint16_t y) {
  return static_cast<uint16_t>((y >> 3) + 1);
}

bool MouseReset() {
  Driver = MouseDriver{};
  Driver.Present = TerminalPresent() || DriverPretended;
  Driver.HideCount = 1;
  Driver.MaxX = DefaultMaxX;
  Driver.MaxY = DefaultMaxY;
  return Driver.Present;
}

void MouseShow() {
  if (Driver.Present && Driver.HideCount > 0) Driver.HideCount--;
}

void MouseHide() {
  if (Driver.Present) Driver.HideCount++;
}

uint16_t MouseButtons() {
  if (!Driver.Present) return 0;
  NoteButtonsRead();
  return LatestPointer(TerminalInputState()).Buttons;
}

namespace {

// The driver's position in its own units; (0, 0) without a driver.
struct DriverUnits {
  uint16_t X, Y;
};

DriverUnits UnitsNow() {
  DriverUnits units = {0, 0};
  if (Driver.Present) DriverPosition(units.X, units.Y);
  return units;
}

}  // namespace

uint16_t MouseX() {
  return Driver.Present ? HorizontalOfUnits(UnitsNow().X) : 0;
}

uint16_t MouseY() {
  return UnitsNow().Y;
}

uint16_t MouseColumn() {
  return Driver.Present ? ColumnOfUnits(UnitsNow().X) : 0;
}

uint16_t MouseRow() {
  return Driver.Present ? RowOfUnits(UnitsNow().Y) : 0;
}

// As the driver does, a minimum above the maximum is taken the other way round.
static void SetAxis(uint16_t first, uint16_t second, uint16_t& low, uint16_t& high) {
  low = first < second ? first : second;
  high = first < second ? second : first;
}

void SetMouseRange(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  if (!Driver.Present) return;
  SetAxis(static_cast<uint16_t>(2 * x1), static_cast<uint16_t>(2 * x2), Driver.MinX, Driver.MaxX);
  SetAxis(y1, y2, Driver.MinY, Driver.MaxY);
}

void SetMouseWindow(uint16_t column1, uint16_t row1, uint16_t column2, uint16_t row2) {
  SetMouseRange(static_cast<uint16_t>(4 * column1), static_cast<uint16_t>(8 * row1),
                static_cast<uint16_t>(4 * column2), static_cast<uint16_t>(8 * row2));
}

bool MouseOver(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  if (!Driver.Present) return false;
  uint16_t column = MouseColumn();
  uint16_t row = MouseRow();
  if (column < x1) return false;
  if (column > x2) return false;
  if (row < y1) return false;
  if (row > y2) return false;
  return true;
}

bool MouseClicked(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t buttons) {
  if (MouseButtons() != buttons) return false;
  return MouseOver(x1, y1, x2, y2);
}
