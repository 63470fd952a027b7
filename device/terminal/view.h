// SPDX-License-Identifier: MIT
// The view: the part of the program's screen that a terminal window smaller than the screen
// shows, and how it moves. Only device/ uses this header.
#pragma once

// The smallest window worth a view; a smaller one shows a notice in its place.
constexpr int ViewMinColumns = 40;
constexpr int ViewMinRows = 12;
// Rows (or columns) one notch of the mouse wheel scrolls.
constexpr int WheelStep = 3;

// The window shows Columns x Rows cells of the screen, the top-left one at column Left + 1,
// row Top + 1. A record with no columns or rows (a zeroed one) shows the whole screen.
struct ScreenView {
  int Left;
  int Top;
  int Columns;
  int Rows;
};

bool WindowWorthAView(int windowColumns, int windowRows);
// Sized to the window but never larger than the screen (a window of unknown size, 0, counts
// as large as the screen), and moved back onto the screen.
void FitView(ScreenView& view, int windowColumns, int windowRows, int screenColumns,
             int screenRows);
// By whole cells, positive down and right, never off the screen. The view is fitted.
void ScrollView(ScreenView& view, int rows, int columns, int screenColumns, int screenRows);
// As little as needed to show the rectangle of one-based cells; of one larger than the view,
// its top-left part. The view is fitted.
void RevealInView(ScreenView& view, int column1, int row1, int column2, int row2, int screenColumns,
                  int screenRows);
bool SameView(const ScreenView& a, const ScreenView& b);

// What the view was last moved to show (the caret that started editing, an open dialog, a
// run's status line and bar): a resize shows it again.
struct ViewFocus {
  bool Held;
  int Column1, Row1, Column2, Row2;
};
// FitView, and when that changed the view's size, RevealInView of the focus.
void RefitView(ScreenView& view, const ViewFocus& focus, int windowColumns, int windowRows,
               int screenColumns, int screenRows);
