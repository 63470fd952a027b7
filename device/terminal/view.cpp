// SPDX-License-Identifier: MIT
// The view's arithmetic, one axis at a time.
#include "device/terminal/view.h"

namespace {

// The low bound is tested last, so it wins when high is below low: a size larger than its screen
// gives position 0, not a negative one.
int Clamp(int value, int low, int high) {
  if (value > high) value = high;
  if (value < low) value = low;
  return value;
}

int FittedSize(int window, int screen) {
  return window <= 0 || window > screen ? screen : window;
}

// The first cell shown on one axis, so that the view stays on the screen.
int OnScreen(int first, int size, int screen) {
  return Clamp(first, 0, screen - size);
}

// first and last: one-based cells on the axis, in either order.
int Revealed(int origin, int size, int first, int last) {
  if (last < first) {
    int swap = first;
    first = last;
    last = swap;
  }
  // The origin counts from zero and cells from one, so origin 10 with size 40 shows cells 11 to
  // 50. A first cell of 10 moves the origin to 9, a last cell of 55 moves it to 15. A range longer
  // than the view is placed by its first cell.
  if (last - first + 1 > size || first <= origin) return first - 1;
  if (last > origin + size) return last - size;
  return origin;
}

}  // namespace

bool WindowWorthAView(int windowColumns, int windowRows) {
  return windowColumns >= ViewMinColumns && windowRows >= ViewMinRows;
}

void FitView(ScreenView& view, int windowColumns, int windowRows, int screenColumns,
             int screenRows) {
  view.Columns = FittedSize(windowColumns, screenColumns);
  view.Rows = FittedSize(windowRows, screenRows);
  // The sizes must be set before this, since the furthest position allowed is the screen's size
  // less the view's.
  view.Left = OnScreen(view.Left, view.Columns, screenColumns);
  view.Top = OnScreen(view.Top, view.Rows, screenRows);
}

void ScrollView(ScreenView& view, int rows, int columns, int screenColumns, int screenRows) {
  view.Left = OnScreen(view.Left + columns, view.Columns, screenColumns);
  view.Top = OnScreen(view.Top + rows, view.Rows, screenRows);
}

void RevealInView(ScreenView& view, int column1, int row1, int column2, int row2, int screenColumns,
                  int screenRows) {
  // Revealed knows nothing of the screen's edges, so OnScreen bounds its result.
  view.Left =
      OnScreen(Revealed(view.Left, view.Columns, column1, column2), view.Columns, screenColumns);
  view.Top = OnScreen(Revealed(view.Top, view.Rows, row1, row2), view.Rows, screenRows);
}

bool SameView(const ScreenView& a, const ScreenView& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Columns == b.Columns && a.Rows == b.Rows;
}

void RefitView(ScreenView& view, const ViewFocus& focus, int windowColumns, int windowRows,
               int screenColumns, int screenRows) {
  ScreenView before = view;
  FitView(view, windowColumns, windowRows, screenColumns, screenRows);
  // With the size unchanged the focus is not revealed again, so a view scrolled away from it stays
  // there.
  if (!focus.Held || (view.Columns == before.Columns && view.Rows == before.Rows)) return;
  RevealInView(view, focus.Column1, focus.Row1, focus.Column2, focus.Row2, screenColumns,
               screenRows);
}
