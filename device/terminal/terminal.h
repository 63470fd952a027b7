// SPDX-License-Identifier: MIT
// The real terminal behind the console: raw mode, the alternate screen, mouse and focus
// reports and the signals, taken at the start and handed back at every end. Frames and their
// pace are in pacing.h, the wait for input in wait.h. Only device/ uses this header.
#pragma once

#include <csignal>
#include <cstdint>

// When the terminal is first asked its queries and its mouse and focus reports go on: at once,
// or only once the session shows that it will use them (TalkToTerminal), so that a short run
// leaves nothing in flight and waits for no answer at its end.
enum class TerminalTalk { AtOnce, WhenUsed };

// Takes the terminal on standard input and output when they are terminals (idempotent).
// Installs the signal handlers in every case.
void OpenTerminal(TerminalTalk talk = TerminalTalk::AtOnce);
// The same on these descriptors, taken as a terminal whatever they are (a test gives pipes);
// settings change only where they are a terminal.
void OpenTerminalOn(int inputFd, int outputFd);
// Keys come from a terminal and frames go to one.
bool TerminalPresent();
// Hands the terminal back (modes, mouse, cursor, colours), drains mouse reports in flight and
// every answer still to come, and prints the final screen on the normal screen (plain text
// lines when output is no terminal).
void CloseTerminal();

// The conversation (for the wait): when the latest answer to a query of ours is due at the
// latest, in milliseconds of the monotonic clock, 0 when none is awaited (all answered, or the
// terminal silent); and the status answers the decoder has read so far, read at nowMicros.
int64_t AnswerDueMs(int64_t nowMicros);
// True when answers came since the last call.
bool NoteAnswers(uint32_t decoded, int64_t nowMicros);
// The reports on and the queries asked, if they are not yet.
void TalkToTerminal();
// The terminal is taken but not yet talked to.
bool TalkHeldBack();

extern volatile sig_atomic_t SignalArrived;  // a signal handler set a flag to act on
// The break signals, from outside: they end the program at once with 255.
constexpr int BreakSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int BreakSignalCount = sizeof BreakSignals / sizeof BreakSignals[0];
// A break signal waits to be acted on; the program's end (program.h) acts on it.
extern volatile sig_atomic_t BreakSignal;
// The break is being carried out: a second break signal ends the program at once.
extern volatile sig_atomic_t BreakRunning;
// A read or write that may wait for ever (a pipe, a slow device) is under way: a break signal
// ends the program from its handler.
extern volatile sig_atomic_t FileCallWaiting;
// Async-signal-safe: the terminal's modes undone with prepared bytes, reports drained.
void HandBackTerminal();
// For a terminal that a program killed with SIGKILL left taken: the hand-back's bytes whatever
// was set, on standard output, and the line discipline's cooked mode on standard input. False
// when the bytes could not be written.
bool ResetTerminal();
// Writes every byte, going on after a signal or a full output; false when the output refuses
// them. Async-signal-safe.
bool WriteAll(int fd, const char* bytes, int count);
