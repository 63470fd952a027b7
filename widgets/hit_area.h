// SPDX-License-Identifier: MIT
// Where the pointer counts: every hover and click test reads one inclusive rectangle of
// one-based cells, so that a widget's area is written one way wherever it is asked about.
#pragma once

#include <cstdint>

struct CellArea {
  int X1, Y1, X2, Y2;  // inclusive, one-based
};

// A widget placed at x, y with width and height covers x..x+width by y..y+height.
CellArea FrameArea(int x, int y, int width, int height);
// The area with columns more on the right and rows more below.
CellArea Grown(CellArea area, int columns, int rows);
bool PointerOver(const CellArea& area);
// The left button alone is held over the area.
bool LeftClicked(const CellArea& area);

// The driver's window as SetMouseWindow takes it, in zero-based cells: the pointer reaches
// columns 1-79 and rows 1-50.
struct PointerRange {
  uint16_t Column1, Row1, Column2, Row2;
};
constexpr PointerRange PointerWindow = {0, 0, 78, 49};
