// SPDX-License-Identifier: MIT
// The flags the signal handlers set for the main line to act on, and the signals that set
// them. Every flag is set by a handler and cleared by the main line; each is one word, so both
// sides read and write it whole.
#pragma once

#include <csignal>

// A signal handler set a flag to act on.
extern volatile sig_atomic_t SignalArrived;
// The break signals, from outside: they end the program with 255.
constexpr int BreakSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int BreakSignalCount = sizeof BreakSignals / sizeof BreakSignals[0];
// A break signal waits to be acted on, at the next key read or write (program/break.h).
extern volatile sig_atomic_t BreakSignal;
// The break is being carried out: a second break signal ends the program at once.
extern volatile sig_atomic_t BreakRunning;
// The window's size changed.
extern volatile sig_atomic_t ResizeSignal;
// The terminal was taken again (after a stop): the screen is drawn whole.
extern volatile sig_atomic_t RedrawSignal;

// The signals whose handlers set SignalArrived for the main line to act on (the break signals,
// the continue and the window's resize), added to set.
void AddWakeSignals(sigset_t& set);
