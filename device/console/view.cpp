// SPDX-License-Identifier: MIT
// The view's calls for the program's screens.
#include "device/console/view.h"

#include "device/terminal/frames.h"
#include "device/terminal/input_wait.h"

void KeepInView(int column1, int row1, int column2, int row2) {
  ShowInView(column1, row1, column2, row2);
}

void SetViewKeys(bool scroll) {
  SetViewKeys(TerminalInputState(), scroll);
}
