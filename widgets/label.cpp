// SPDX-License-Identifier: MIT
// Text labels.
#include "widgets/label.h"

#include "device/console/console.h"
#include "device/text/utf8.h"

void PutGlyph(int column, int row, uint8_t glyph) {
  MoveCursor(column, row);
  WriteChar(glyph);
}

void DrawLabel(TextLabel& label) {
  SetTextColor(ScreenGrey);
  if (label.ClearWidth != 0) {
    for (int column = label.X; column <= label.X + label.ClearWidth; ++column)
      PutGlyph(column, label.Y, GlyphFullBlock);
    // A file's name may hold any bytes: it is cut, and shown, by the cells it takes.
    CutCells(label.Text, label.ClearWidth);
  }
  MoveCursor(label.X, label.Y);
  SetTextColor(label.Color & 0xFF);
  WriteUserText(label.Text);
}
