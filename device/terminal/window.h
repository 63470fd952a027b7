// SPDX-License-Identifier: MIT
// The terminal's window: its size, the view of the screen that follows it, and the notice
// that stands for a window too small for a view. The frames (frames.h) own the view; these
// procedures move it.
#pragma once

#include "device/terminal/view.h"

// Its size read again (after a resize, a continue), and whether it is too small for a view.
void ReadWindowSize();
bool WindowTooSmall();
// The view follows the window's size, keeping in view what it was last moved to show, and the
// screen's mode (its rows); a new mode is a new screen, shown from its top-left.
void FitViewToWindow(ScreenView& view, int screenColumns, int screenRows);
// The view moves, as little as it must, to show this rectangle of one-based cells, and
// shows it again after a resize.
void FocusView(ScreenView& view, int column1, int row1, int column2, int row2, int screenColumns,
               int screenRows);

// The notice on the terminal is the one for the window as it is now.
bool NoticeCurrent();
// The notice for the window as it is now, into out; it counts as shown. Returns its length.
int RenderNotice(char* out, int capacity);
// The notice is gone from the terminal (a frame or a redraw replaced it).
void ForgetNotice();
// As a fresh process: no size read, no view placed.
void ForgetWindow();
