// SPDX-License-Identifier: MIT
// Double-line frames: the box outline, group boxes with their title tab, the window frame.
#include "widgets/frames.h"

#include "device/console/console.h"
#include "widgets/label.h"

constexpr int TitleInk = 0;  // group-box titles are black whatever the frame colour
constexpr int FramePaper = 1;
constexpr int WindowTitleTail = 9;  // blanks after the window title

// Both ends are included; a last column before the first draws nothing.
static void PutRun(int firstColumn, int lastColumn, int row, uint8_t glyph) {
  for (int column = firstColumn; column <= lastColumn; ++column)
    PutGlyph(column, row, glyph);
}

// Width and height are distances between edges, so x 10 with width 5 covers six columns, 10 to 15,
// with the corners at 10 and 15 and the run from 11 to 14.
void DrawBoxOutline(int16_t x, int16_t y, int16_t width, int16_t height) {
  int right = x + width;
  int bottom = y + height;
  PutGlyph(x, y, GlyphTopLeft);
  PutRun(x + 1, right - 1, y, GlyphHorizontal);
  PutGlyph(right, y, GlyphTopRight);
  for (int row = y + 1; row <= bottom - 1; ++row) {
    PutGlyph(x, row, GlyphVertical);
    PutGlyph(right, row, GlyphVertical);
  }
  PutGlyph(x, bottom, GlyphBottomLeft);
  PutRun(x + 1, right - 1, bottom, GlyphHorizontal);
  PutGlyph(right, bottom, GlyphBottomRight);
}

// A three-row box from column X+2 to X+5+L whose middle row sits on the top border.
static void DrawTitleTab(const GroupBox& box) {
  int length = box.Caption.Length;
  int left = box.X + 2;
  // The 5 allows for the left offset of 2, the left tee and a blank on each side of the caption.
  // With X 10 and a caption of length 4, the tees stand at 12 and 19, the blanks at 13 and 18 and
  // the text at 14 to 17.
  int right = box.X + 5 + length;
  PutGlyph(left, box.Y, GlyphTeeLeft);
  SetTextColor(TitleInk);
  MoveCursor(box.X + 3, box.Y);
  WriteChar(GlyphBlank);
  WriteText(box.Caption);
  WriteChar(GlyphBlank);
  // The rest of the tab needs the frame colour again, which is also the colour the caller is left
  // with.
  SetTextColor(box.Color & 0xFF);
  PutGlyph(right, box.Y, GlyphTeeRight);
  // The tab's top lies one row above the box, so that row must be free for it.
  PutGlyph(left, box.Y - 1, GlyphTopLeft);
  PutGlyph(right, box.Y - 1, GlyphTopRight);
  PutRun(left + 1, right - 1, box.Y - 1, GlyphHorizontal);
  PutGlyph(left, box.Y + 1, GlyphBottomLeft);
  PutRun(left + 1, right - 1, box.Y + 1, GlyphHorizontal);
  PutGlyph(right, box.Y + 1, GlyphBottomRight);
}

void DrawGroupBox(GroupBox& box) {
  SetTextColor(box.Color & 0xFF);
  // The outline comes first because the tab overwrites part of its top border.
  DrawBoxOutline(box.X, box.Y, box.Width, box.Height);
  if (box.Caption.Length == 0) return;
  DrawTitleTab(box);
}

void DrawTitledOutline(int16_t x, int16_t y, int16_t width, int16_t height) {
  int right = x + width;
  int bottom = y + height;
  int separator = y + 2;
  PutGlyph(x, y, GlyphTopLeft);
  PutRun(x + 1, right - 1, y, GlyphHorizontal);
  PutGlyph(right, y, GlyphTopRight);
  for (int row = y + 1; row <= bottom - 1; ++row) {
    bool onSeparator = row == separator;
    // The tee names tell where the arm points: the left edge takes the one pointing right, into
    // the separator.
    PutGlyph(x, row, onSeparator ? GlyphTeeRight : GlyphVertical);
    PutGlyph(right, row, onSeparator ? GlyphTeeLeft : GlyphVertical);
  }
  PutGlyph(x, bottom, GlyphBottomLeft);
  // The bottom edge and the separator line grow together, column by column.
  for (int column = x + 1; column <= right - 1; ++column) {
    PutGlyph(column, bottom, GlyphHorizontal);
    PutGlyph(column, separator, GlyphHorizontal);
  }
  PutGlyph(right, bottom, GlyphBottomRight);
}

void DrawWindowFrame(WindowFrame& frame) {
  SetTextColor(frame.Color & 0xFF);
  SetBackground(FramePaper);
  DrawTitledOutline(frame.X, frame.Y, frame.Width, frame.Height);
  MoveCursor(frame.X + 1, frame.Y + 1);
  SetTextColor(frame.Color & 0xFF);
  // The title takes its length plus 10 cells from X+1 and is not cut here: Width 30 has 29 inner
  // cells, enough for 19 characters.
  WriteChar(GlyphBlank);
  WriteText(frame.Caption);
  for (int i = 0; i < WindowTitleTail; ++i)
    WriteChar(GlyphBlank);
}
