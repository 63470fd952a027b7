// SPDX-License-Identifier: MIT
// What code above device/ draws with: the grid's calls (terminal/grid.h), and writes that
// check for a break first, since every write and key read is where a break ends the program.
// The keyboard, the pass's end and the view have their own headers here.
#pragma once

#include "device/console/keyboard.h"
#include "device/console/view.h"
#include "device/console/wait.h"
#include "device/terminal/grid.h"
#include "device/text/str.h"

// Writes at the cursor in the current colours and moves right, wrapping after column 80 and
// scrolling past the last row. Codes 7, 8, 10 and 13 act instead of being drawn.
void WriteChar(uint8_t c);
void WriteText(const Str& text);
// Text from outside the program (a path, a password, a file's name), as UTF-8: one cell for
// each cell of utf8.h, so the cursor moves by TextCells(text), and no code acts.
void WriteUserText(const Str& text);
