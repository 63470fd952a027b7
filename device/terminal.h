// The real terminal behind the console: raw mode, the alternate screen, mouse and focus
// reports, signals, the presenter that mirrors the cell grid, and the paced look at input.
// Only device/ uses this header.
#pragma once

#include <csignal>
#include <cstdint>

// Takes the terminal when standard input and output are terminals (idempotent). Installs the
// signal handlers in every case.
void OpenTerminal();
// Both standard input and standard output are terminals.
bool TerminalPresent();
// The bounded-rate look at the terminal: reads waiting input into the decoder, sends a frame
// when one is due, and when nothing moved in two looks running waits in poll() until input
// comes or the next thing is due (a held-back frame, a lone Esc's decision, the time given to
// ExpectChangeAt, a signal). Every console, keyboard and mouse query calls it, in a coding run
// several times a byte, so between looks it only counts down.
extern int PollCountdown;
extern volatile sig_atomic_t SignalArrived;  // a signal handler set a flag to act on
void PollDeviceSlow();
inline void PollDevice() {
  if (--PollCountdown > 0 && !SignalArrived) return;
  PollDeviceSlow();
}
// The pacing's side of QueriesBeforeLook and SkipQueries (console.h): the queries that cannot
// reach a look, and counting those a loop took as they were.
int QueriesUntilLook();
void CountSkippedQueries(int count);
// Reads waiting input and acts on signals now, whatever the pacing; never blocks.
void LookAtTerminal();
// Sends every changed cell now (before waits and at the end).
void PresentNow();
// Blocks until input arrives or timeoutMs passes (for ReadKeyCode and WaitMs); a signal ends
// the wait early.
void WaitForInput(int timeoutMs);
// Sleeps, leaving input waiting; a signal ends the sleep early.
void SleepMs(int ms);
// The screen cell shown at a cell of the window, through the view on the terminal now.
int ScreenColumnAt(int windowColumn);
int ScreenRowAt(int windowRow);
// Hands the terminal back (modes, mouse, cursor, colours), drains mouse reports in flight and
// prints the final screen on the normal screen (plain text lines when output is no terminal).
void CloseTerminal();

// A break signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) waits to be acted on; the program's end
// (program.h) acts on it.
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

// Each time a file's buffer is filled or written out: a sign that a run is moving, which keeps
// the look from the idle wait.
void NoteFileActivity();
uint32_t FileActivityCount();
