// The Help and About dialogs: a shared frame, an OK button and one modal loop.
#pragma once

#include <cstdint>

struct DialogBox {
  int16_t X;
  int16_t Y;
  int16_t Width;
  int16_t Height;
  int16_t FrameColor;
  int16_t BodyColor;
};

extern DialogBox HelpBox, AboutBox;

// Reset the dialog's main-screen button, fill its box and run the dialog; return after the
// main screen has been redrawn.
void ShowHelp();
void ShowAbout();
void HelpDialog(const DialogBox& box);
void AboutDialog(const DialogBox& box);
