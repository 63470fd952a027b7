// SPDX-License-Identifier: MIT
// The waits of the loops, with the break acted on around each: the wait below only returns
// while one is pending.
#include "device/console/wait.h"

#include "device/base/clock.h"
#include "device/files/activity.h"
#include "device/program/break.h"
#include "device/terminal/input_wait.h"

void WaitMs(uint16_t ms) {
  CheckBreak();
  ActOnSignals();
  PresentNow();
  int64_t end = MonotonicMicros() + static_cast<int64_t>(ms) * 1000;
  for (;;) {
    int64_t left = end - MonotonicMicros();
    // The pointer may have moved or a button come up during the wait: the caller's next mouse
    // test must see the terminal as it is now, not as it was before the wait.
    if (left <= 0) {
      LookAtTerminal();
      CheckBreak();
      return;
    }
    // Input is left waiting; a signal ends the sleep early for a redraw or a break.
    SleepMs(static_cast<int>((left + 999) / 1000));
    CheckBreak();
    ActOnSignals();
    PresentNow();
  }
}

bool AwaitInput() {
  CheckBreak();
  bool going = EndPass(FileActivityCount());
  CheckBreak();
  return going;
}

void ExpectChangeAt(int64_t micros) {
  ExpectScreenChangeAt(micros);
}
