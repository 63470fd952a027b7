// SPDX-License-Identifier: MIT
// The real terminal behind the console: raw mode, the alternate screen, mouse and focus
// reports, taken at the start and handed back at every end. Frames and their pace are in
// frames.h, the window in window.h, the wait for input in input_wait.h, the conversation in
// answers.h. Starting and ending it, with the signals, is the program floor's (program.h).
#pragma once

#include <cstdint>

// When the terminal is first asked its queries and its mouse and focus reports go on: at once,
// or only once the session shows that it will use them (TalkToTerminal), so that a short run
// leaves nothing in flight and waits for no answer at its end.
enum class TerminalTalk { AtOnce, WhenUsed };

// The link prepared on standard input and output, as far as they are terminals in the
// foreground: settings read, raw mode and the mode sequences prepared, the window's size
// read. False when it was prepared already.
bool PrepareTerminal(TerminalTalk talk);
// The same on these descriptors, taken as a terminal whatever they are (a test gives pipes);
// settings change only where they are a terminal. Whatever an earlier opening in this process
// left is forgotten first.
bool PrepareTerminalOnPipesForTests(int inputFd, int outputFd);
// Takes the prepared terminal and asks its queries when it talks at once.
void TakeTerminalAtStart();
// Keys come from a terminal and frames go to one.
bool TerminalPresent();
// True once, for the first close of an opened terminal: the caller then hands it back.
bool MarkTerminalClosed();

// The reports on and the queries asked, if they are not yet.
void TalkToTerminal();
// The terminal is taken but not yet talked to.
bool TalkHeldBack();

// Async-signal-safe: only write, poll, read, tcsetattr and tcflush.
void TakeTerminal();
// Async-signal-safe: the terminal's modes undone with prepared bytes, reports drained.
void HandBackTerminal();
// For a terminal that a program killed with SIGKILL left taken: the hand-back's bytes whatever
// was set, on standard output, and the line discipline's cooked mode on standard input. False
// when the bytes could not be written.
bool ResetTerminal();
