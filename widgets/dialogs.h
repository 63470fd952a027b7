// SPDX-License-Identifier: MIT
// Modal dialogs: a frame with a title bar, an OK button and one modal loop.
#pragma once

#include <cstdint>

#include "widgets/buttons.h"

struct DialogBox {
  int16_t X;
  int16_t Y;
  int16_t Width;   // the right edge is at X+Width
  int16_t Height;  // the bottom edge is at Y+Height
  int16_t FrameColor;
  int16_t BodyColor;
};

// The box of that size centred on the 80x50 screen, yellow frame on a light grey body.
void PlaceDialogBox(DialogBox& box, int16_t width, int16_t height);
// The drawing alone: frame, title bar, OK button (placed and drawn) and title.
void DrawDialogFrame(const DialogBox& box, PushButton& okButton, const char* title);
// Reads keys until Enter or Ctrl+X (also Alt+O, whose second code is 24) or a left click on
// OK, starting from firstKey (a closing key ends the loop at once); returns the last key read.
uint8_t RunDialogLoop(PushButton& okButton, uint8_t firstKey);
