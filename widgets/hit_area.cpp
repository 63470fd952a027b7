// SPDX-License-Identifier: MIT
// Cell areas over the mouse driver's unsigned rectangle tests.
#include "widgets/hit_area.h"

#include "device/console/mouse.h"

namespace {

constexpr uint16_t LeftButtonAlone = 1;

uint16_t Cell(int value) {
  return static_cast<uint16_t>(value);
}

}  // namespace

CellArea FrameArea(int x, int y, int width, int height) {
  return {x, y, x + width, y + height};
}

CellArea Grown(CellArea area, int columns, int rows) {
  area.X2 += columns;
  area.Y2 += rows;
  return area;
}

bool PointerOver(const CellArea& area) {
  return MouseOver(Cell(area.X1), Cell(area.Y1), Cell(area.X2), Cell(area.Y2));
}

bool LeftClicked(const CellArea& area) {
  return MouseClicked(Cell(area.X1), Cell(area.Y1), Cell(area.X2), Cell(area.Y2), LeftButtonAlone);
}
