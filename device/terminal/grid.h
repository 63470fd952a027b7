// SPDX-License-Identifier: MIT
// The program's screen as a grid of cells (as video memory was), one cursor, one current text
// colour and background. These calls never check for a break: code above device/ draws
// through console/console.h, whose writes do. The presenter mirrors the grid onto the terminal.
#pragma once

#include <cstdint>

#include "device/text/str.h"

// Text modes: 80x25 colour, and 80x50 colour with the 8x8 font.
constexpr uint16_t TextMode80x25 = 3;
constexpr uint16_t TextMode80x50 = 0x159;

// The colours found at the cursor when the program starts: light grey on black.
constexpr uint8_t StartupInk = 7;
constexpr uint8_t StartupPaper = 0;

// Cursor shapes by start line.
constexpr uint8_t CursorHiddenLine = 32;
constexpr uint8_t CursorShownLine = 6;

constexpr int ConsoleMaxColumns = 80;
constexpr int ConsoleMaxRows = 50;

struct Cell {
  uint8_t Glyph;  // code page 437
  uint8_t Ink;    // 0-15
  uint8_t Paper;  // 0-7
  bool Blink;
  uint32_t Letter = 0;  // 0, or the character shown where code page 437 has none (Glyph '?')
};
// Alike in every field.
bool SameCell(const Cell& a, const Cell& b);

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
  uint32_t RowChanges[ConsoleMaxRows];  // grows with every change of a cell in that row
  uint64_t RowsWritten;                 // bit r-1: a cell of row r written since it was cleared
};

// The grid as it is, for the presenter and the tests.
const ConsoleState& Grid();

// 0x159 gives 80x50, anything else 80x25; the colours become the start-up colours, the
// cursor is visible and at column 1, row 1, every cell a blank.
void SetTextMode(uint16_t mode);
// Every cell a blank in the current colours; cursor to column 1, row 1.
void ClearScreen();
// Low 8 bits of each; a cell off the screen leaves the cursor where it was.
void MoveCursor(int column, int row);
// The cell MoveCursor would move to, taken as it takes it, is on the screen.
bool CellOnScreen(int column, int row);
// Below 16: that colour, steady. 16 or more: (colour and 15), blinking.
void SetTextColor(int color);
// Background := colour and 7; text colour and blinking unchanged.
void SetBackground(int color);
// Writes at the cursor in the current colours and moves right, wrapping after column 80 and
// scrolling past the last row. Codes 7, 8, 10 and 13 act instead of being drawn.
void PutChar(uint8_t c);
void PutText(const Str& text);
// Text from outside the program (a path, a password, a file's name), as UTF-8: one cell for
// each cell of utf8.h, so the cursor moves by TextCells(text), and no code acts.
void PutUserText(const Str& text);
// One cell of the screen (column 1..80, row 1..50) set as given; the cursor stays.
void SetCell(int column, int row, const Cell& cell);
// Start line 32 hides the cursor, 6 shows it.
void SetCursorShape(uint8_t startLine);

int ScreenColumns();
int ScreenRows();
// The rows (bit r-1 for row r) some drawing wrote a cell in, changed or not: cleared, the
// drawing done, then read.
void ClearRowsWritten();
uint64_t RowsWritten();
// Grows whenever a cell of one of the rows changes; a change of mode counts for every row.
uint32_t RowsChangeCount(uint64_t rows);
// column 1..ScreenColumns(), row 1..ScreenRows(); outside gives a zero cell.
Cell ScreenCell(int column, int row);
int CursorColumn();
int CursorRow();
bool CursorVisible();
// Grows whenever a cell, the mode or the cursor's visibility changes: a draw that writes only
// what is already there leaves it as it was.
uint32_t ScreenChangeCount();
