// SPDX-License-Identifier: MIT
// The terminal's state, shared with its signal handlers. Only terminal.cpp, pacing.cpp, wait.cpp
// and signals.cpp use it.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstdint>

#include "device/pacing.h"
#include "device/presenter.h"

constexpr int SequenceCapacity = 128;
// The requests whose times are kept, for the round trips of their answers: more than are ever
// awaited at once.
constexpr int AskedRing = 8;

struct TerminalState {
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
  int64_t TakenAt;  // when the terminal was taken first
  bool InputGone;   // the terminal hung up: nothing more to read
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
  int WindowColumns;
  int WindowRows;
  int ViewScreenRows;  // the rows of the screen the view was placed on
  ViewFocus Focus;     // what KeepInView last showed, on that screen
  // The wait: what the previous pass's end saw, and when the terminal was read.
  int64_t LastLook;
  int64_t LastFileMove;
  uint32_t LookedChanges;
  uint32_t LookedFiles;
  int64_t ChangeDue;  // when the program changes the screen by itself next, 0 for never
  bool ButtonsRead;   // the program read the buttons since a release was held back
  FramePace Pace;
  // The status requests asked (the first with the other queries) and their answers: counted
  // as the decoder reads them and as the hand-back drops them. Each answer's round trip, from
  // its request to its reading, is timed; the slowest tells how long an answer may take.
  int64_t StatusAsked;
  int64_t LastAsked;
  int64_t AskedAt[AskedRing];
  int64_t SlowestTrip;
  int Asked;
  int AnswersSeen;
  uint32_t AnswersDecoded;
  bool SyncFrames;  // it knows synchronized output: each frame is bracketed in it
  // The size notice on screen, and for what window.
  bool NoticeShown;
  int NoticeColumns;
  int NoticeRows;
  // Ctrl+C or Esc came under the notice: the program is asked to end.
  bool Ending;
  PresenterState Presenter;
};

extern TerminalState Term;

// Set by the signal handlers (with SignalArrived, in terminal.h).
extern volatile sig_atomic_t ResizeSignal;
extern volatile sig_atomic_t RedrawSignal;
// The modes are set on the terminal.
extern volatile sig_atomic_t TerminalTaken;

// Async-signal-safe: only write, poll, read, tcsetattr and tcflush.
void TakeTerminal();

void InstallSignalHandlers();
// The signals whose handlers set SignalArrived for the main line to act on (the break signals,
// the continue and the window's resize), added to set.
void AddWakeSignals(sigset_t& set);
// Holds off the asynchronous signals while the program ends.
void BlockSignals();
