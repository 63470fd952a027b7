// SPDX-License-Identifier: MIT
// Double-line frames: the box outline, the titled outline, group boxes and the window frame.
#pragma once

#include <cstdint>

#include "device/text/str.h"

// GroupBox, WindowFrame and PushButton share these fields, in this order. The right edge is at
// X+Width and the bottom edge at Y+Height.
struct GroupBox {
  int16_t X;
  int16_t Y;
  int16_t Width;
  int16_t Height;
  uint16_t Color;
  Str Caption;
};

struct WindowFrame {
  int16_t X;
  int16_t Y;
  int16_t Width;
  int16_t Height;
  uint16_t Color;
  Str Caption;
};

// The outline of (x, y, width, height) in the current colours; the interior is not written.
void DrawBoxOutline(int16_t x, int16_t y, int16_t width, int16_t height);
// The outline with a separator line two rows below the top, under a title row: the window
// frame's and the dialogs'.
void DrawTitledOutline(int16_t x, int16_t y, int16_t width, int16_t height);
// Leaves text colour Color, background unchanged.
void DrawGroupBox(GroupBox& box);
// Leaves text colour Color, background 1 (blue).
void DrawWindowFrame(WindowFrame& frame);
