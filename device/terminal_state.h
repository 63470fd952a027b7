// The terminal module's state, shared with its signal handlers. Only terminal.cpp and
// signals.cpp use it.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstdint>

#include "device/presenter.h"

constexpr int SequenceCapacity = 128;

struct TerminalState {
  bool Opened;
  bool Closed;
  bool InputTty;   // keys come from standard input
  bool OutputTty;  // the presenter draws on standard output
  bool Reports;    // mouse and focus reports are on (both are terminals)
  bool InputGone;  // the terminal hung up: nothing more to read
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
  // The paced look.
  bool Busy;     // the previous look found something
  bool Working;  // a run moved file bytes lately: the terminal is looked at by the clock
  int64_t LastLook;
  int64_t LastFrame;
  int64_t LastFileMove;
  uint32_t LookedChanges;
  uint32_t LookedFiles;
  bool InputUnshown;   // input came since the last frame: the next frame goes at once
  bool FrameAnswered;  // the last frame answered input: the one after it goes at once too
  int64_t ChangeDue;   // when the program changes the screen by itself next, 0 for never
  // The status request asked at the start, and the terminal's answer to it.
  int64_t StatusAsked;
  int64_t RoundTrip;
  bool Answers;
  uint32_t AnswersBeforeAsk;  // status answers decoded before the start-up request
  // The size notice on screen, and for what window.
  bool NoticeShown;
  int NoticeColumns;
  int NoticeRows;
  // Ctrl+C or Esc came under the notice: the keyboard leads the program to its end, giving
  // EndKey.
  bool Ending;
  uint8_t EndKey;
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
