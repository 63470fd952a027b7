// SPDX-License-Identifier: MIT
// The wait: the one place the program sleeps until the terminal sends something or the next
// thing is due. The ends of the loops' passes (AwaitInput, console.h) and the keyboard's
// waits call it; nothing outside device/ includes this header.
#pragma once

#include <cstdint>

#include "device/files/activity.h"
#include "device/input.h"

// The decoder's state for the terminal's input: the keyboard, the mouse driver and the test
// seams read it.
extern InputState TerminalInput;

// The flags the signal handlers set, acted on: a break ends the program, a resize or a
// continue redraws.
void ActOnSignals();
// Reads waiting input and acts on signals now; never blocks.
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
// AwaitInput gives false from now on.
void AskToEnd();
// The mouse driver read the buttons: a release held back for its press may go at the next read.
void NoteButtonsRead();
