// SPDX-License-Identifier: MIT
#include "screen/text_cursor.h"

#include "device/console/console.h"

// Hides the text cursor, or shows it, through its shape alone.
void HideCursor() {
  SetCursorShape(CursorHiddenLine);
}

void ShowCursor() {
  SetCursorShape(CursorShownLine);
}
