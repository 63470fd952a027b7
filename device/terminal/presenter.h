// SPDX-License-Identifier: MIT
// The presenter: the bytes that show the console grid, or the part of it in view, on a
// terminal. A frame carries only the cells that differ from what the terminal already shows,
// so the grid can be mirrored often and cheaply. Everything here writes into the caller's buffer
// and touches no terminal, which is what lets the tests read a frame back through a terminal
// emulator.
#pragma once

#include <cstdint>

#include "device/terminal/grid.h"
#include "device/terminal/view.h"

// Room for the largest frame: every cell with a full colour change and its own cursor move.
constexpr int FrameCapacity = 1 << 18;

// The terminal's drawing colours: DOS colours, or past them (16) the terminal's own default.
struct Pen {
  int Ink;
  int Paper;
  bool Blink;
};

// What the terminal shows, as far as the presenter knows.
struct PresenterState {
  Cell Shown[ConsoleMaxColumns * ConsoleMaxRows];
  int ShownRows;
  uint32_t ShownChanges;  // the console's change count the last frame covered
  uint32_t ShownBells;    // the console's bells the terminal has rung
  int CursorColumn;       // where the terminal's cursor stands after the last frame
  int CursorRow;
  bool CursorShown;
  Pen Drawing;     // the terminal's pen after the last frame
  bool Valid;      // false: the next frame clears the terminal and draws every cell
  bool TrueColor;  // the exact VGA colours as 24-bit colour, else the 16 ANSI colours
  // The terminal reads colours as the Linux console does: eight inks made bright by the
  // intensity attribute, which only SGR 0 and 22 clear; eight papers; the blink attribute as
  // the top bit of the cell's attribute, which its display shows as blinking or as a bright
  // paper, as a VGA did. A full block in a bright ink keeps its glyph there.
  bool ConsoleColors;
  ScreenView View;       // the part of the screen to show; a new one redraws the view whole
  ScreenView ShownView;  // the part the terminal shows
};

// The console differs from what the last frame showed (or no frame was sent yet).
bool FramePending(const PresenterState& presenter, const ConsoleState& console);
// The next frame into out; returns its length, 0 when the terminal shows the console already.
// The presenter then takes the frame as shown. Only what the eye can tell apart is sent: a
// cell whose ink cannot show (a blank, a glyph in its paper's colour) differs from another
// such cell, or from a steady full block, only by its colour, and the pen changes only in the
// parts that differ from the terminal's. A steady full block goes as a blank on its ink, so
// that it shows solid in every font, in the terminal's default ink: a pen no other cell gets,
// so that a block sent can be read back as the block it is.
int RenderFrame(PresenterState& presenter, const ConsoleState& console, char* out, int capacity);

// The screen as lines to leave behind when the program ends: with colours for a terminal (in
// the presenter's colour codes), or plain UTF-8 text, where a cell whose ink and paper are one
// colour is a blank. Trailing blanks and empty rows are dropped.
int RenderScreenText(const ConsoleState& console, bool colors, const PresenterState& presenter,
                     char* out, int capacity);

// The notice shown while the window is too small for a view of the screen.
int RenderSizeNotice(int needColumns, int needRows, int haveColumns, int haveRows, char* out,
                     int capacity);
