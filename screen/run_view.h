// SPDX-License-Identifier: MIT
// What a coding run shows on the main screen while it goes: the status line, the progress bar
// and the Close button; drawn from plain numbers and texts.
#pragma once

#include <cstdint>

// The run's first message in the status line, and the bar empty on its total.
void ShowRunStart(const char* message, int64_t total);
// The bar at done: an unknown size's total doubles once the bar is past it. Gives the last
// position up to which the bar would draw nothing new (never past an unknown size's total), so
// that the caller moves the bar on only past it.
int64_t ShowRunProgress(bool sizeKnown, int64_t& total, int64_t done);
// The Close button lit while the pointer is over it; true on a click on it.
bool PollCloseDuringRun();
// A refusal of the output: the message takes the place of the path in the output field.
void ShowOutputRefused(const char* message);
// The end of a cancelled run: the bar empty, then the message.
void ShowRunCancelled(const char* message);
// The end of a completed run: an input of unknown size fills the bar at what it held; then the
// message.
void ShowRunCompleted(bool sizeKnown, int64_t done, const char* message);
