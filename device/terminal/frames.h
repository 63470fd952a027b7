// SPDX-License-Identifier: MIT
// Frames and their pace. A frame that answers input goes at once, and so does the one after it
// (the rest of the answer, when input came in the middle of it); frames that follow one
// another by themselves (a run, a resize) go at most about 60 a second. The frames own the
// presenter's record and the view it shows.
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

// The colours the terminal shows (24-bit, the Linux console's).
void SetFrameColors(bool trueColor, bool consoleColors);
// Input came that the terminal does not show yet (true), or the program took it without a
// change to show (false).
void NoteInputUnshown(bool unshown);
// The terminal knows synchronized output: each frame is bracketed in it.
void UseSyncFrames();
// The next frame draws the screen whole (after a resize or a continue).
void RedrawWholeFrame();

// The view shows this rectangle of one-based cells (or its top-left part), moving as little
// as it must; a resize shows it again.
void ShowInView(int column1, int row1, int column2, int row2);
// The wheel's turn: rows and columns the view scrolls by.
void ScrollViewBy(int rows, int columns);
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
// As a fresh process: nothing shown yet.
void ForgetFrames();
