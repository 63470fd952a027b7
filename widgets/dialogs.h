// The Help and About dialogs: a shared frame, an OK button and one modal loop.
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

extern DialogBox HelpBox, AboutBox;

// Reset the dialog's main-screen button, fill its box and run the dialog; return after the
// main screen has been redrawn.
void ShowHelp();
void ShowAbout();
// Draw the dialog from the box and run the modal loop, which reads keys into MainKey and ends
// on 13, 24 or a left click on OK.
void HelpDialog(const DialogBox& box);
void AboutDialog(const DialogBox& box);

// The drawing alone: frame, title bar, OK button (placed and drawn) and title, then the
// content lines.
void DrawDialogFrame(const DialogBox& box, PushButton& okButton, const char* title);
void DrawHelpContent(const DialogBox& box);
void DrawAboutContent(const DialogBox& box);
