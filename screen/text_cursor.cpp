// SPDX-License-Identifier: MIT
#include "screen/text_cursor.h"

#include "device/console.h"

void HideCursor() {
  SetCursorShape(CursorHiddenLine);
}

void ShowCursor() {
  SetCursorShape(CursorShownLine);
}
