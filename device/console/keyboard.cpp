// SPDX-License-Identifier: MIT
// The keyboard calls: the screen is brought up to date before anything waits, and a wait for
// a key sleeps in poll() until the terminal sends something.
#include "device/console/keyboard.h"

#include "device/program/break.h"
#include "device/terminal/input.h"
#include "device/terminal/input_wait.h"
#include "device/text/keys.h"

bool KeyWaiting() {
  CheckBreak();
  return KeyQueued(TerminalInputState());
}

// Ctrl+C ends the program wherever it is read, in a field, a dialog or a run as on the main
// screen: the loop that read it ends as on its closing key, and every loop after it. A held
// button (or a press whose release never came) that starts an edit on every pass thus cannot
// keep the program from ending. No scan code is 3.
static uint8_t TakeTerminalKey() {
  uint8_t code = TakeKey(TerminalInputState());
  if (code == KeyCtrlC) AskToEnd();
  return code;
}

uint8_t ReadKeyCode() {
  CheckBreak();
  for (;;) {
    if (KeyQueued(TerminalInputState())) return TakeTerminalKey();
    LookAtTerminal();
    CheckBreak();
    if (KeyQueued(TerminalInputState())) return TakeTerminalKey();
    PresentAndWait();
    CheckBreak();
  }
}
