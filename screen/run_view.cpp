// SPDX-License-Identifier: MIT
// The run's status line, progress bar and Close button.
#include "screen/run_view.h"

#include "device/mouse.h"
#include "screen/main_screen.h"
#include "screen/status_line.h"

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
  uint16_t right = static_cast<uint16_t>(close.X + close.Width + 1);
  uint16_t bottom = static_cast<uint16_t>(close.Y + close.Height + 1);
  uint16_t left = static_cast<uint16_t>(close.X);
  uint16_t top = static_cast<uint16_t>(close.Y);
  bool over = MouseOver(left, top, right, bottom);
  close.Color = over ? 12 : 15;
  DrawBlueButton(close);
  return over && MouseClicked(left, top, right, bottom, 1);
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
