// SPDX-License-Identifier: MIT
// The run's status line, progress bar and Close button.
#include "screen/run_view.h"

#include "screen/main_screen.h"
#include "screen/status_line.h"
#include "widgets/hit_area.h"

void ShowRunStart(const char* message, int64_t total) {
  ShowStatusMessage(message);
  RunProgress.Total = total;
  RunProgress.Position = 0;
  DrawProgressBar(RunProgress);
}

int64_t ShowRunProgress(bool sizeKnown, int64_t& total, int64_t done) {
  if (!sizeKnown && done > total) total *= 2;
  RunProgress.Total = total;
  RunProgress.Position = done;
  DrawProgressBar(RunProgress);
  int64_t quietUntil = LastQuietPosition(RunProgress);
  if (!sizeKnown && quietUntil > total) quietUntil = total;
  return quietUntil;
}

// The Close button answers one column further right and one row further down than its frame.
// A click needs the pointer over the button, so the click test is asked only then.
bool PollCloseDuringRun() {
  PushButton& close = CloseButton;
  CellArea area = Grown(FrameArea(close.X, close.Y, close.Width, close.Height), 1, 1);
  bool over = PointerOver(area);
  close.Color = over ? 12 : 15;
  DrawBlueButton(close);
  return over && LeftClicked(area);
}

void ShowOutputRefused(const char* message) {
  OutputPathField.Text = StrOf(message);
  DrawPathField(OutputPathField);
}

void ShowRunCancelled(const char* message) {
  StatusLine.Text = StrOf(message);
  RunProgress.Position = 0;
  DrawProgressBar(RunProgress);
  DrawLabel(StatusLine);
}

void ShowRunCompleted(bool sizeKnown, int64_t done, const char* message) {
  RunProgress.Position = done;
  if (!sizeKnown && done != 0) {
    RunProgress.Total = done;
    DrawProgressBar(RunProgress);
  }
  StatusLine.Text = StrOf(message);
  DrawLabel(StatusLine);
}
