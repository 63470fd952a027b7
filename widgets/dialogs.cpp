// SPDX-License-Identifier: MIT
// Modal dialogs.
//
// Sections: frame; modal loop.
#include "widgets/dialogs.h"

#include "device/console/console.h"
#include "device/console/mouse.h"
#include "device/text/keys.h"
#include "widgets/frames.h"
#include "widgets/hit_area.h"
#include "widgets/label.h"

namespace {

// ---- Frame --------------------------------------------------------------------------------

// Full blocks show only their text colour, whatever the background.
void PaintBody(const DialogBox& box) {
  // The body starts at row Y+3 because Y+1 is the title bar and Y+2 the separator. Both loops stop
  // one cell short of the edges, so the frame drawn earlier survives.
  SetTextColor(box.BodyColor);
  for (int column = box.X + 1; column <= box.X + box.Width - 1; ++column)
    for (int row = box.Y + 3; row <= box.Y + box.Height - 1; ++row)
      PutGlyph(column, row, GlyphFullBlock);
  // Colour 1 matches the background that the title is later written on, so the text blends into
  // the bar.
  SetTextColor(1);
  for (int column = box.X + 1; column <= box.X + box.Width - 1; ++column)
    PutGlyph(column, box.Y + 1, GlyphFullBlock);
}

void PlaceOkButton(const DialogBox& box, PushButton& okButton) {
  okButton.Width = 14;
  okButton.Height = 2;
  // With X 19 and Width 40 this gives 19 + 20 - 7 = 32, so the button spans 32 to 46 inside edges
  // 19 and 59.
  okButton.X = static_cast<int16_t>(box.X + box.Width / 2 - okButton.Width / 2);
  okButton.Y = static_cast<int16_t>(box.Y + box.Height - 2 - 2);
  okButton.Caption = StrOf("OK");
  okButton.Color = 0;
}

}  // namespace

void PlaceDialogBox(DialogBox& box, int16_t width, int16_t height) {
  box.Width = width;
  box.Height = height;
  // Width 40 gives X 19 and right edge 59; an odd width of 41 keeps X 19 and moves the right edge
  // to 60.
  box.X = static_cast<int16_t>(39 - width / 2);
  box.Y = static_cast<int16_t>(24 - height / 2);
  box.FrameColor = 14;
  box.BodyColor = 7;
}

// The box must already be placed. The button's fields are overwritten here, and RunDialogLoop
// takes its click area from them.
void DrawDialogFrame(const DialogBox& box, PushButton& okButton, const char* title) {
  KeepInView(box.X, box.Y, box.X + box.Width, box.Y + box.Height);
  SetTextColor(box.FrameColor & 0xFF);
  SetBackground(1);
  DrawTitledOutline(box.X, box.Y, box.Width, box.Height);
  PaintBody(box);
  PlaceOkButton(box, okButton);
  DrawButton(okButton);
  // DrawButton leaves its own text colour and background 7, so both are set again before the
  // title.
  SetBackground(1);
  SetTextColor(box.FrameColor & 0xFF);
  MoveCursor(box.X + 1, box.Y + 1);
  WriteText(StrOf(title));
}

// ---- Modal loop ---------------------------------------------------------------------------

uint8_t RunDialogLoop(PushButton& okButton, uint8_t firstKey) {
  CellArea ok = FrameArea(okButton.X, okButton.Y, okButton.Width, okButton.Height);
  uint8_t key = firstKey;
  MouseShow();
  bool done = false;
  do {
    MouseShow();
    okButton.Color = PointerOver(ok) ? 15 : 0;
    DrawButton(okButton);
    if (LeftClicked(ok)) done = true;
    if (KeyWaiting()) key = ReadKeyCode();
    if (key == KeyCtrlX || key == KeyEnter) done = true;
    if (!done) done = !AwaitInput();
  } while (!done);
  return key;
}
