// SPDX-License-Identifier: MIT
// Mouse driver interface. The driver is present exactly when standard input and standard
// output are both terminals; its pointer reports arrive through the terminal. Positions are in
// driver units, 8 per cell; without a driver every operation is inert and every test false.
#pragma once

#include <cstdint>

// True when a driver answers; also hides the pointer and restores the default range.
bool MouseReset();
// For unit tests, which run without a terminal: later resets find a driver (or none)
// whatever standard input and output are.
void PretendMouseDriverForTests(bool present);
void MouseShow();
void MouseHide();
// Bit 0 left, bit 1 right, bit 2 middle.
uint16_t MouseButtons();
// Driver horizontal position shifted right by one (4 per column).
uint16_t MouseX();
// Driver vertical position (8 per row).
uint16_t MouseY();
// One-based cell under the pointer.
uint16_t MouseColumn();
uint16_t MouseRow();
// What the three calls above give for a position in driver units, finer than any cell.
uint16_t HorizontalOfUnits(uint16_t x);
uint16_t ColumnOfUnits(uint16_t x);
uint16_t RowOfUnits(uint16_t y);
// Ranges in module units: horizontal 2*X1..2*X2, vertical Y1..Y2 in driver units.
void SetMouseRange(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
// Zero-based cells: driver range 8*Column1..8*Column2 by 8*Row1..8*Row2.
void SetMouseWindow(uint16_t column1, uint16_t row1, uint16_t column2, uint16_t row2);
// Inclusive rectangle of one-based cells, unsigned comparisons.
bool MouseOver(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
// The whole button word equals buttons and the pointer is over the rectangle.
bool MouseClicked(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t buttons);
