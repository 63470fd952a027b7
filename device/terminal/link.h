// SPDX-License-Identifier: MIT
// The link to the real terminal: its descriptors, its settings, the prepared bytes that take
// it and hand it back, and the write that sends bytes to it. Global because the signal handlers
// reach it (a stop, a crash or a break hands the terminal back from a handler); only
// device/terminal/ and the handlers use it.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstdint>

constexpr int SequenceCapacity = 128;

struct TerminalLink {
  bool Opened;
  bool Closed;
  // The descriptors keys come from and frames go to (standard input and output, or the pipes
  // a test gives).
  int InputFd;
  int OutputFd;
  bool InputTty;   // keys come from InputFd
  bool OutputTty;  // the presenter draws on OutputFd
  bool Reports;    // mouse and focus reports may go on (both are terminals)
  // The reports are on and the terminal has been asked its queries: at once in a session
  // without words, else once the session shows it will use them (TalkToTerminal, terminal.h).
  bool Talking;
  bool LinuxConsole;  // TERM says the Linux console, which is asked no DECRQM
  int64_t TakenAt;    // when the terminal was taken first
  bool InputGone;     // the terminal hung up: nothing more to read
  // The program leads its own session (started straight from a terminal emulator or tmux):
  // the system discards stop signals for such an orphaned process group.
  bool StopsDiscarded;
  int ControlFd;  // the terminal whose settings change, -1 for none
  termios Saved;
  termios Raw;
  // Prepared in advance so that a signal handler only has to write them.
  char TakeSequence[SequenceCapacity];
  int TakeLength;
  char RestoreSequence[SequenceCapacity];
  int RestoreLength;
};

// Set up by the terminal's opening (terminal.cpp), read by the handlers.
extern TerminalLink Link;
// The modes are set on the terminal: set and cleared by taking and handing back, which the
// stop and continue handlers do too.
extern volatile sig_atomic_t TerminalTaken;

// Writes every byte, going on after a signal or a full output; false when the output refuses
// them. Async-signal-safe.
bool WriteAll(int fd, const char* bytes, int count);
