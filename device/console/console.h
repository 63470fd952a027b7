// SPDX-License-Identifier: MIT
// Console and keyboard services: the program's screen as a grid of cells (as video memory
// was), one cursor, one current text colour and background, and a polled keyboard.
// Everything above device/ draws through these calls; the terminal module mirrors the grid
// onto the real terminal.
#pragma once

#include <cstdint>

#include "device/str.h"

// Text modes: 80x25 colour, and 80x50 colour with the 8x8 font.
constexpr uint16_t TextMode80x25 = 3;
constexpr uint16_t TextMode80x50 = 0x159;

// The colours found at the cursor when the program starts: light grey on black.
constexpr uint8_t StartupInk = 7;
constexpr uint8_t StartupPaper = 0;

// Cursor shapes by start line.
constexpr uint8_t CursorHiddenLine = 32;
constexpr uint8_t CursorShownLine = 6;

struct Cell {
  uint8_t Glyph;  // code page 437
  uint8_t Ink;    // 0-15
  uint8_t Paper;  // 0-7
  bool Blink;
  uint32_t Letter = 0;  // 0, or the character shown where code page 437 has none (Glyph '?')
};
// Alike in every field.
bool SameCell(const Cell& a, const Cell& b);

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
void WriteChar(uint8_t c);
void WriteText(const Str& text);
// Text from outside the program (a path, a password, a file's name), as UTF-8: one cell for
// each cell of utf8.h, so the cursor moves by TextCells(text), and no code acts.
void WriteUserText(const Str& text);
// Start line 32 hides the cursor, 6 shows it.
void SetCursorShape(uint8_t startLine);

// A window smaller than the screen shows part of it, a view the mouse wheel scrolls. The view
// moves, as little as it must, to show this rectangle of one-based cells (or its top-left
// part); on a window the screen fits in, nothing happens.
void KeepInView(int column1, int row1, int column2, int row2);

// PageUp, PageDown and Shift with a cursor key scroll the view as the wheel does (three rows
// or columns a press) while on, as they are from the start; they reach the program as keys
// either way. An entry field turns them off while it is edited.
void SetViewKeys(bool scroll);

// Returns after that many milliseconds (the screen is brought up to date first).
void WaitMs(uint16_t ms);
// Never waits; true also while an extended key's second code is pending. Keys and the pointer
// change only at a wait: AwaitInput, WaitMs or ReadKeyCode.
bool KeyWaiting();
// The next key code, waiting for one if needed. Keys without a character read as 0, and the
// next call returns the scan code at once.
uint8_t ReadKeyCode();

// The end of every pass of a loop that polls the keyboard and the mouse. Sends what changed to
// the terminal and reads what it sent; when the pass drew nothing, moved no file byte and no
// key waits, the next pass could only repeat it, so this sleeps until input comes or the next
// thing is due (a held-back frame, a lone Esc's decision, the time given to ExpectChangeAt, a
// signal). While the window is too small for a view the program is held here. False when the
// program is asked to end (Ctrl+C read anywhere, or Esc under that notice): the loop then ends
// as on its own closing key, and so does every loop after it until the program has ended.
bool AwaitInput();
// The program was asked to end (AwaitInput gave false).
bool EndRequested();
// The screen changes by itself at that time of the monotonic clock, in microseconds (the
// caret's next blink phase): the wait at a pass's end ends by then.
void ExpectChangeAt(int64_t micros);

// Reading the grid back (the presenter and the tests).
int ScreenColumns();
int ScreenRows();
// column 1..ScreenColumns(), row 1..ScreenRows(); outside gives a zero cell.
Cell ScreenCell(int column, int row);
int CursorColumn();
int CursorRow();
bool CursorVisible();
uint8_t CurrentInk();
uint8_t CurrentPaper();
bool CurrentBlink();
// Grows whenever a cell, the mode or the cursor's visibility changes: a draw that writes only
// what is already there leaves it as it was.
uint32_t ScreenChangeCount();
