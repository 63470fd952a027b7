// SPDX-License-Identifier: MIT
// The break: the one place where a break signal ends the program, on the main line, at the
// next key read, write or wait of the console floor.
#pragma once

#include "device/base/signal_flags.h"

// Waiting keys dropped, "^C" and a line end at the cursor, exit code 255.
[[noreturn]] void RunBreak();
// Called at every key read, write and wait: one flag test.
inline void CheckBreak() {
  if (BreakSignal) RunBreak();
}
