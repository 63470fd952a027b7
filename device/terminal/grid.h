// SPDX-License-Identifier: MIT
// The console's state, shared inside device/ with the presenter. Everyone else uses the calls
// of console.h.
#pragma once

#include <cstdint>

#include "device/console.h"

constexpr int ConsoleMaxColumns = 80;
constexpr int ConsoleMaxRows = 50;

struct ConsoleState {
  int Columns;
  int Rows;
  Cell Cells[ConsoleMaxColumns * ConsoleMaxRows];  // row-major, 80 a row whatever the mode
  int CursorColumn;
  int CursorRow;
  bool CursorShown;
  uint8_t Ink;
  uint8_t Paper;
  bool Blink;
  uint32_t Changes;
  uint32_t Bells;  // grows with every code 7 written; the presenter rings the terminal's bell
};

extern ConsoleState Console;
