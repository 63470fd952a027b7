// SPDX-License-Identifier: MIT
// The hardware text cursor's two shapes.
#pragma once

// Off (start line 32) and on (start line 6).
void HideCursor();
void ShowCursor();
