// SPDX-License-Identifier: MIT
// Frames: at once when they answer input, else paced to about 60 a second.
#include "device/terminal/frames.h"

#include <cstring>

#include "device/base/clock.h"
#include "device/terminal/grid.h"
#include "device/terminal/link.h"
#include "device/terminal/presenter.h"
#include "device/terminal/window.h"

namespace {

// A frame between these shows whole on a terminal that knows synchronized output (mode 2026):
// it is one write, so the bracket is never left open.
constexpr char SyncBegin[] = "\x1b[?2026h";
constexpr char SyncEnd[] = "\x1b[?2026l";
constexpr int SyncBeginLength = sizeof SyncBegin - 1;
constexpr int SyncEndLength = sizeof SyncEnd - 1;

struct FrameState {
  PresenterState Presenter;
  FramePace Pace;
  bool SyncFrames;
  char Buffer[SyncBeginLength + FrameCapacity + SyncEndLength];
};

FrameState Frames = {};

void FitShownView() {
  const ConsoleState& grid = Grid();
  FitViewToWindow(Frames.Presenter.View, grid.Columns, grid.Rows);
}

void ShowSizeNotice() {
  int length = RenderNotice(Frames.Buffer, FrameCapacity);
  WriteAll(Link.OutputFd, Frames.Buffer, length);
  // The program's screen is drawn whole again once it fits.
  Frames.Presenter.Valid = false;
}

// The notice in place of a frame while the window is too small.
void SendFrame(int64_t now) {
  NoteFrameSent(Frames.Pace, now);
  if (WindowTooSmall()) {
    ShowSizeNotice();
    return;
  }
  ForgetNotice();
  char* frame = Frames.Buffer + SyncBeginLength;
  int length = RenderFrame(Frames.Presenter, Grid(), frame, FrameCapacity);
  if (length <= 0) return;
  if (!Frames.SyncFrames) {
    WriteAll(Link.OutputFd, frame, length);
    return;
  }
  std::memcpy(Frames.Buffer, SyncBegin, SyncBeginLength);
  std::memcpy(frame + length, SyncEnd, SyncEndLength);
  WriteAll(Link.OutputFd, Frames.Buffer, SyncBeginLength + length + SyncEndLength);
}

}  // namespace

int64_t FrameWaitMicros(const FramePace& pace, int64_t now) {
  if (pace.InputUnshown || pace.FrameAnswered) return 0;
  int64_t due = pace.LastFrame + FrameIntervalMicros;
  return now < due ? due - now : 0;
}

// A frame sent while input waits to be shown answers it, and the pace lets the next one go at
// once too.
void NoteFrameSent(FramePace& pace, int64_t now) {
  pace.LastFrame = now;
  pace.FrameAnswered = pace.InputUnshown;
  pace.InputUnshown = false;
}

void SetFrameColors(bool trueColor, bool consoleColors) {
  Frames.Presenter.TrueColor = trueColor;
  Frames.Presenter.ConsoleColors = consoleColors;
}

void NoteInputUnshown(bool unshown) {
  Frames.Pace.InputUnshown = unshown;
}

void UseSyncFrames() {
  Frames.SyncFrames = true;
}

void RedrawWholeFrame() {
  Frames.Presenter.Valid = false;
  ForgetNotice();
}

void ShowInView(int column1, int row1, int column2, int row2) {
  const ConsoleState& grid = Grid();
  FocusView(Frames.Presenter.View, column1, row1, column2, row2, grid.Columns, grid.Rows);
}

void ScrollViewBy(int rows, int columns) {
  FitShownView();
  const ConsoleState& grid = Grid();
  ScrollView(Frames.Presenter.View, rows, columns, grid.Columns, grid.Rows);
}

int ScreenColumnAt(int windowColumn) {
  return windowColumn + Frames.Presenter.ShownView.Left;
}

int ScreenRowAt(int windowRow) {
  return windowRow + Frames.Presenter.ShownView.Top;
}

bool FrameWanted() {
  if (!Link.OutputTty || !TerminalTaken) return false;
  if (WindowTooSmall()) return !NoticeCurrent();
  FitShownView();
  return FramePending(Frames.Presenter, Grid());
}

int PresentWhenDue(int64_t now) {
  if (!FrameWanted()) return -1;
  int64_t wait = FrameWaitMicros(Frames.Pace, now);
  if (wait > 0) return static_cast<int>((wait + 999) / 1000);
  SendFrame(now);
  return -1;
}

void PresentNow() {
  if (FrameWanted()) SendFrame(MonotonicMicros());
}

void PrintFinalScreen() {
  // What the program leaves on its screen stays readable after it ends.
  int length =
      RenderScreenText(Grid(), Link.OutputTty, Frames.Presenter, Frames.Buffer, FrameCapacity);
  WriteAll(Link.OutputFd, Frames.Buffer, length);
}

void ForgetFrames() {
  Frames.Presenter = PresenterState{};
  Frames.Pace = FramePace{};
  Frames.SyncFrames = false;
}
