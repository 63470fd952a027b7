// SPDX-License-Identifier: MIT
// The status line's place and its messages.
#include "screen/status_line.h"

#include "screen/main_screen.h"

void PlaceStatusLine() {
  StatusLine.X = 7;
  StatusLine.Y = 42;
  StatusLine.ClearWidth = 40;
  StatusLine.Color = 128;
}

void ShowStatusMessage(const char* text) {
  PlaceStatusLine();
  StatusLine.Text = StrOf(text);
  DrawLabel(StatusLine);
}
