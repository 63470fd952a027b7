// Text labels.
#include "widgets/label.h"

#include "device/console.h"

// Glyph 219 shows only its text colour: light grey whatever the background.
constexpr uint8_t FullBlock = 219;
constexpr int ScreenGrey = 7;

void DrawLabel(TextLabel& label) {
  SetTextColor(ScreenGrey);
  if (label.ClearWidth != 0) {
    for (int column = label.X; column <= label.X + label.ClearWidth; ++column) {
      MoveCursor(column, label.Y);
      WriteChar(FullBlock);
    }
    if (label.Text.Length > label.ClearWidth) CutStr(label.Text, label.ClearWidth);
  }
  MoveCursor(label.X, label.Y);
  SetTextColor(label.Color & 0xFF);
  WriteText(label.Text);
}
