// SPDX-License-Identifier: MIT
// Frames and their pace, and the window they go to.
//
//   Window size   the view of a smaller window, the notice for a tiny one
//   Frames        at once when they answer input, else paced to about 60 a second
#include "device/pacing.h"

#include <sys/ioctl.h>

#include <cstring>

#include "device/clock.h"
#include "device/console.h"
#include "device/console_state.h"
#include "device/presenter.h"
#include "device/terminal.h"
#include "device/terminal_state.h"
#include "device/view.h"

namespace {

// A frame between these shows whole on a terminal that knows synchronized output (mode 2026):
// it is one write, so the bracket is never left open.
constexpr char SyncBegin[] = "\x1b[?2026h";
constexpr char SyncEnd[] = "\x1b[?2026l";
constexpr int SyncBeginLength = sizeof SyncBegin - 1;
constexpr int SyncEndLength = sizeof SyncEnd - 1;

char FrameBuffer[SyncBeginLength + FrameCapacity + SyncEndLength];

}  // namespace

// ---- Window size ------------------------------------------------------------------------

void ReadWindowSize() {
  winsize size{};
  int fd = Term.OutputTty ? Term.OutputFd : Term.ControlFd;
  if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    Term.WindowColumns = size.ws_col;
    Term.WindowRows = size.ws_row;
  } else {
    Term.WindowColumns = ConsoleMaxColumns;
    Term.WindowRows = ConsoleMaxRows;
  }
}

bool WindowTooSmall() {
  return !WindowWorthAView(Term.WindowColumns, Term.WindowRows);
}

// The view follows the window's size, keeping in view what it was last moved to show, and the
// screen's mode; a new mode is a new screen, shown from its top-left.
void FitViewToWindow() {
  if (Term.ViewScreenRows != Console.Rows) {
    Term.ViewScreenRows = Console.Rows;
    Term.Presenter.View.Left = 0;
    Term.Presenter.View.Top = 0;
    Term.Focus.Held = false;
  }
  RefitView(Term.Presenter.View, Term.Focus, Term.WindowColumns, Term.WindowRows, Console.Columns,
            Console.Rows);
}

void KeepInView(int column1, int row1, int column2, int row2) {
  FitViewToWindow();
  Term.Focus = ViewFocus{true, column1, row1, column2, row2};
  RevealInView(Term.Presenter.View, column1, row1, column2, row2, Console.Columns, Console.Rows);
}

int ScreenColumnAt(int windowColumn) {
  return windowColumn + Term.Presenter.ShownView.Left;
}

int ScreenRowAt(int windowRow) {
  return windowRow + Term.Presenter.ShownView.Top;
}

namespace {

bool NoticeCurrent() {
  return Term.NoticeShown && Term.NoticeColumns == Term.WindowColumns &&
         Term.NoticeRows == Term.WindowRows;
}

void ShowSizeNotice() {
  int length = RenderSizeNotice(ViewMinColumns, ViewMinRows, Term.WindowColumns, Term.WindowRows,
                                FrameBuffer, FrameCapacity);
  WriteAll(Term.OutputFd, FrameBuffer, length);
  Term.NoticeShown = true;
  Term.NoticeColumns = Term.WindowColumns;
  Term.NoticeRows = Term.WindowRows;
  // The program's screen is drawn whole again once it fits.
  Term.Presenter.Valid = false;
}

// ---- Frames -----------------------------------------------------------------------------

// The notice in place of a frame while the window is too small.
void SendFrame(int64_t now) {
  NoteFrameSent(Term.Pace, now);
  if (WindowTooSmall()) {
    ShowSizeNotice();
    return;
  }
  Term.NoticeShown = false;
  char* frame = FrameBuffer + SyncBeginLength;
  int length = RenderFrame(Term.Presenter, Console, frame, FrameCapacity);
  if (length <= 0) return;
  if (!Term.SyncFrames) {
    WriteAll(Term.OutputFd, frame, length);
    return;
  }
  std::memcpy(FrameBuffer, SyncBegin, SyncBeginLength);
  std::memcpy(frame + length, SyncEnd, SyncEndLength);
  WriteAll(Term.OutputFd, FrameBuffer, SyncBeginLength + length + SyncEndLength);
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

bool FrameWanted() {
  if (!Term.OutputTty || !TerminalTaken) return false;
  if (WindowTooSmall()) return !NoticeCurrent();
  FitViewToWindow();
  return FramePending(Term.Presenter, Console);
}

int PresentWhenDue(int64_t now) {
  if (!FrameWanted()) return -1;
  int64_t wait = FrameWaitMicros(Term.Pace, now);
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
      RenderScreenText(Console, Term.OutputTty, Term.Presenter, FrameBuffer, FrameCapacity);
  WriteAll(Term.OutputFd, FrameBuffer, length);
}
