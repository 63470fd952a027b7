// The Help and About dialogs of the main screen.
#pragma once

#include "widgets/dialogs.h"

extern DialogBox HelpBox, AboutBox;

// Reset the dialog's main-screen button, fill its box and run the dialog; return after the
// main screen has been redrawn, with the dialog's last key in MainKey.
void ShowHelp();
void ShowAbout();
// The content lines of each, in the box drawn by DrawDialogFrame.
void DrawHelpContent(const DialogBox& box);
void DrawAboutContent(const DialogBox& box);
