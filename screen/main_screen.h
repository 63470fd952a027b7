// SPDX-License-Identifier: MIT
// The main screen: its widget records, their layout and defaults, and the two procedures that
// put it on the display.
#pragma once

#include "widgets/buttons.h"
#include "widgets/fields.h"
#include "widgets/frames.h"
#include "widgets/label.h"
#include "widgets/progress.h"

extern WindowFrame MainFrame;
extern CheckBox CodeModeBox;      // Checked: code (set) or decode (clear)
extern CheckBox HidePasswordBox;  // Checked: the password shows as mask characters
extern GroupBox ActionGroup, OptionsGroup, ButtonsGroup, ProgressGroup, FilesGroup, InfoGroup,
    PasswordGroup;
extern TextLabel StatusLine;
extern TextLabel NameLabel, SizeLabel, AttrLabel, TimeLabel, DateLabel;
extern TextLabel PasswordPrompt, InputPathLabel, OutputPathLabel;
extern PathField InputPathField, OutputPathField;
extern PasswordField PasswordEntry;
extern PushButton StartButton, HelpButton, AboutButton, CloseButton;
extern ProgressBar RunProgress;

// The run's direction: the Koduj / Dekoduj box checked codes.
bool CodeMode();

// Text mode 0x159, every record filled with its layout and defaults, the first drawing.
void BuildMainScreen();
// Every widget drawn again from its record; the progress bar comes back empty with 0 %.
void RedrawMainScreen();
