// SPDX-License-Identifier: MIT
// The status line: where a run's message stands and how it shows.
#pragma once

// The status line's place and colour for a run message.
void PlaceStatusLine();
// A run message in the status line: column 7 of row 42, on a 40-cell strip, blinking black.
void ShowStatusMessage(const char* text);
