// SPDX-License-Identifier: MIT
// Frames and their pace. A frame that answers input goes at once, and so does the one after it
// (the rest of the answer, when input came in the middle of it); frames that follow one
// another by themselves (a run, a resize) go at most about 60 a second. Also the window's
// size, the view that follows it and the notice that stands for a window too small for a view.
// The wait (wait.cpp), the keyboard's waits, the mouse driver and the terminal's opening and
// closing call these; nothing outside device/ does.
#pragma once

#include <cstdint>

constexpr int64_t FrameIntervalMicros = 16667;

// The pace of the frames, in microseconds of the monotonic clock.
struct FramePace {
  int64_t LastFrame;
  bool InputUnshown;   // input came since the last frame: the next frame goes at once
  bool FrameAnswered;  // the last frame answered input: the one after it goes at once too
};

// Microseconds until a wanted frame may go, 0 when it may go now.
int64_t FrameWaitMicros(const FramePace& pace, int64_t now);
// A frame went at now.
void NoteFrameSent(FramePace& pace, int64_t now);

// The terminal's window: its size read again (after a resize, a continue) and whether it is
// too small for a view of the screen.
void ReadWindowSize();
bool WindowTooSmall();
// The view follows the window's size and the screen's mode.
void FitViewToWindow();
// The screen cell shown at a cell of the window, through the view on the terminal now (the
// mouse driver's position).
int ScreenColumnAt(int windowColumn);
int ScreenRowAt(int windowRow);

// The console differs from what the terminal shows, or the notice is due.
bool FrameWanted();
// Sends a wanted frame when its time has come; else returns the milliseconds until it has,
// or -1 when none is wanted.
int PresentWhenDue(int64_t now);
// Sends every changed cell now, whatever the pace (before waits and at the end).
void PresentNow();
// The final screen as lines on the normal screen (plain text when the output is no terminal).
void PrintFinalScreen();
