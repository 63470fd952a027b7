// SPDX-License-Identifier: MIT
// The waits of the program's loops. A break pending ends the program before and after each.
// PresentNow comes with them (terminal/frames.h).
#pragma once

#include <cstdint>

#include "device/terminal/frames.h"

// Returns after that many milliseconds (the screen is brought up to date first).
void WaitMs(uint16_t ms);

// The end of every pass of a loop that polls the keyboard and the mouse. Sends what changed to
// the terminal and reads what it sent; when the pass drew nothing, moved no file byte and no
// key waits, the next pass could only repeat it, so this sleeps until input comes or the next
// thing is due (a held-back frame, a lone Esc's decision, the time given to ExpectChangeAt, a
// signal). While the window is too small for a view the program is held here. False when the
// program is asked to end (Ctrl+C read anywhere, or Esc under that notice): the loop then ends
// as on its own closing key, and so does every loop after it until the program has ended.
bool AwaitInput();
// The screen changes by itself at that time of the monotonic clock, in microseconds (the
// caret's next blink phase): the wait at a pass's end ends by then.
void ExpectChangeAt(int64_t micros);
