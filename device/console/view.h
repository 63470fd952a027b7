// SPDX-License-Identifier: MIT
// A window smaller than the screen shows part of it, a view the mouse wheel scrolls.
#pragma once

// The view moves, as little as it must, to show this rectangle of one-based cells (or its
// top-left part); on a window the screen fits in, nothing happens.
void KeepInView(int column1, int row1, int column2, int row2);

// PageUp, PageDown and Shift with a cursor key scroll the view as the wheel does (three rows
// or columns a press) while on, as they are from the start; they reach the program as keys
// either way. An entry field turns them off while it is edited.
void SetViewKeys(bool scroll);
