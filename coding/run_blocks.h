// SPDX-License-Identifier: MIT
// How many passes of the byte loop can be made at once, as one block.
#pragma once

#include <cstdint>

// The passes after the one just made that could only repeat it. The pointer and the keys
// change only at a pass's end, and a run's pass ends read the terminal by the clock, at most
// once in some hundreds of microseconds, far longer than a block takes; so each of these would
// redraw the Close button as it stands, click nothing and read no key. They stop one byte short
// of what the input holds (so that none ends the loop), within the room the output has, and at
// quietUntil, the last position at which the bar draws nothing new. 0 or less: none.
int64_t QuietPasses(int64_t inputBuffered, int64_t outputRoom, int64_t quietUntil, int64_t done);
