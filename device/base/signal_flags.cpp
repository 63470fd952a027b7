// SPDX-License-Identifier: MIT
// The flags the signal handlers set; all start clear.
#include "device/base/signal_flags.h"

// Set by every handler that leaves work for the main line.
volatile sig_atomic_t SignalArrived = 0;
// Set by the break handler, and by the wait when the terminal hangs up.
volatile sig_atomic_t BreakSignal = 0;
// Set by the break itself, read by the break handler.
volatile sig_atomic_t BreakRunning = 0;
// Set by the resize handler.
volatile sig_atomic_t ResizeSignal = 0;
// Set when the terminal is taken again, in the continue and stop handlers.
volatile sig_atomic_t RedrawSignal = 0;

void AddWakeSignals(sigset_t& set) {
  for (int signal : BreakSignals)
    sigaddset(&set, signal);
  sigaddset(&set, SIGCONT);
  sigaddset(&set, SIGWINCH);
}
