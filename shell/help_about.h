// SPDX-License-Identifier: MIT
// The Help and About dialogs of the main screen.
#pragma once

#include <cstdint>

#include "widgets/dialogs.h"

extern DialogBox HelpBox, AboutBox;

// Reset the dialog's main-screen button, fill its box and run the dialog from the key read
// before it; return its last key after the main screen has been redrawn.
uint8_t ShowHelp(uint8_t key);
uint8_t ShowAbout(uint8_t key);
// The content lines of each, in the box drawn by DrawDialogFrame.
void DrawHelpContent(const DialogBox& box);
void DrawAboutContent(const DialogBox& box);
