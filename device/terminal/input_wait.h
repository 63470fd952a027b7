// SPDX-License-Identifier: MIT
// The wait: the one place the program sleeps until the terminal sends something or the next
// thing is due. The console floor's pass end and key reads call it. A break never ends the
// program here: every wait returns at once while one is pending, for the caller to act on.
#pragma once

#include <cstdint>

#include "device/terminal/input.h"

// The decoder's state for the terminal's input, owned by the wait: the keyboard, the mouse
// driver, the break and the test seams read it through here.
InputState& TerminalInputState();

// The flags the signal handlers set, acted on: a resize or a continue redraws. True while a
// break is pending.
bool ActOnSignals();
// Reads waiting input and acts on signals now; never blocks. Reads nothing while a break is
// pending.
void LookAtTerminal();
// Blocks until input arrives or timeoutMs passes (-1: no limit); a signal ends the wait early.
void WaitForInput(int timeoutMs);
// The longest a wait for input may last: until a pending lone Esc (or a sequence that may be
// an answer of the terminal's) is decided; -1, no limit, when nothing is pending.
int InputWaitMs();
// Shows what changed, then waits for input as long as InputWaitMs allows.
void PresentAndWait();
// Sleeps, leaving input waiting; a signal ends the sleep early.
void SleepMs(int ms);
// Asks the program to end, as Ctrl+C or Esc under the small-window notice do: every loop's
// pass end gives false from now on.
void AskToEnd();
// The mouse driver read the buttons: a release held back for its press may go at the next read.
void NoteButtonsRead();
// The screen changes by itself at that time of the monotonic clock, in microseconds.
void ExpectScreenChangeAt(int64_t micros);

// The end of a loop's pass (AwaitInput, console/wait.h), given the files' activity count so
// far: false when the program is asked to end. Returns at once while a break is pending.
bool EndPass(uint32_t fileActivity);
// As a fresh process: no input, no look, files' activity counted from this count.
void ForgetWaitForTests(uint32_t fileActivity);
