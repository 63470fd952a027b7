// SPDX-License-Identifier: MIT
// The keyboard calls and the waits: the screen is brought up to date before anything waits,
// and a wait for a key sleeps in poll() until the terminal sends something.
#include "device/clock.h"
#include "device/console.h"
#include "device/input.h"
#include "device/keys.h"
#include "device/pacing.h"
#include "device/program.h"
#include "device/wait.h"

void WaitMs(uint16_t ms) {
  ActOnSignals();
  PresentNow();
  int64_t end = MonotonicMicros() + static_cast<int64_t>(ms) * 1000;
  for (;;) {
    int64_t left = end - MonotonicMicros();
    // The pointer may have moved or a button come up during the wait: the caller's next mouse
    // test must see the terminal as it is now, not as it was before the wait.
    if (left <= 0) return LookAtTerminal();
    // Input is left waiting; a signal ends the sleep early for a redraw or a break.
    SleepMs(static_cast<int>((left + 999) / 1000));
    ActOnSignals();
    PresentNow();
  }
}

void SetViewKeys(bool scroll) {
  SetViewKeys(TerminalInput, scroll);
}

bool KeyWaiting() {
  CheckBreak();
  return KeyQueued(TerminalInput);
}

// Ctrl+C ends the program wherever it is read, in a field, a dialog or a run as on the main
// screen: the loop that read it ends as on its closing key, and every loop after it. A held
// button (or a press whose release never came) that starts an edit on every pass thus cannot
// keep the program from ending. No scan code is 3.
static uint8_t TakeTerminalKey() {
  uint8_t code = TakeKey(TerminalInput);
  if (code == KeyCtrlC) AskToEnd();
  return code;
}

uint8_t ReadKeyCode() {
  CheckBreak();
  for (;;) {
    if (KeyQueued(TerminalInput)) return TakeTerminalKey();
    LookAtTerminal();
    if (KeyQueued(TerminalInput)) return TakeTerminalKey();
    PresentAndWait();
  }
}
