// SPDX-License-Identifier: MIT
// The interactive loop. Each pass: show the pointer, hover colours, clicks (every one that
// holds acts, in order), at most one key code, the key's action, then MainKey is cleared
// unless it is Esc, which ends the program; the pass ends in the wait for input.
//
// Sections: sensitive areas; hover; clicks; keys; the loop and the toggles.
#include "shell/interactive_loop.h"

#include "device/console/console.h"
#include "device/console/mouse.h"
#include "device/text/keys.h"
#include "screen/focus_ring.h"
#include "screen/main_screen.h"
#include "shell/coding_run.h"
#include "shell/exit_screen.h"
#include "shell/help_about.h"
#include "widgets/hit_area.h"

uint8_t MainKey = 0;

namespace {

// ---- Sensitive areas ----------------------------------------------------------------------

// The caption starts at X+2, so its last letter lies outside; the code box also takes clicks
// in the four columns after it.
CellArea BoxHoverArea(const CheckBox& box) {
  return FrameArea(box.X, box.Y, box.Caption.Length, 0);
}

CellArea CodeModeClickArea() {
  return Grown(BoxHoverArea(CodeModeBox), 4, 0);
}

CellArea ButtonArea(const PushButton& button) {
  return FrameArea(button.X, button.Y, button.Width, button.Height);
}

// An entry field also answers on the row below its strip.
template <typename Field>
CellArea FieldArea(const Field& field) {
  return FrameArea(field.X, field.Y, field.Width, 1);
}

// ---- Hover --------------------------------------------------------------------------------

void HoverBlueButton(PushButton& button) {
  button.Color = PointerOver(ButtonArea(button)) ? 12 : 15;
  DrawBlueButton(button);
}

// Between its hover and its click area the code box keeps its colour and is not drawn.
void ShowHover() {
  if (PointerOver(BoxHoverArea(CodeModeBox))) {
    CodeModeBox.Color = 15;
    DrawCheckBox(CodeModeBox);
  } else if (!PointerOver(CodeModeClickArea())) {
    CodeModeBox.Color = 0;
    DrawCheckBox(CodeModeBox);
  }
  HidePasswordBox.Color = PointerOver(BoxHoverArea(HidePasswordBox)) ? 15 : 0;
  DrawCheckBox(HidePasswordBox);
  HoverBlueButton(CloseButton);
  HoverBlueButton(HelpButton);
  HoverBlueButton(AboutButton);
  StartButton.Color = PointerOver(ButtonArea(StartButton)) ? 15 : 0;
  DrawButton(StartButton);
}

// ---- Clicks -------------------------------------------------------------------------------

bool Edit(PasswordField& field) {
  return EditPasswordField(field);
}
bool Edit(PathField& field) {
  return EditPathField(field);
}

// The field's edit loop runs until Enter, Esc, Tab or a click; Tab hands the focus round the
// ring.
template <typename Field>
void EditField(Field& field) {
  WaitMs(100);
  field.Active = true;
  MouseHide();
  if (Edit(field)) NextField();
  MouseShow();
}

void StartFromButton() {
  WaitMs(100);
  MouseShow();
  StartButton.Color = 0;
  DrawButton(StartButton);
  MouseShow();
  RunCodingFromFields();
  MouseShow();
}

void HandleClicks() {
  if (LeftClicked(CodeModeClickArea())) ToggleCodeMode();
  if (LeftClicked(BoxHoverArea(HidePasswordBox))) ToggleHidePassword();
  if (LeftClicked(FieldArea(PasswordEntry))) EditField(PasswordEntry);
  if (LeftClicked(FieldArea(InputPathField))) EditField(InputPathField);
  if (LeftClicked(FieldArea(OutputPathField))) EditField(OutputPathField);
  if (LeftClicked(ButtonArea(StartButton))) StartFromButton();
  if (LeftClicked(ButtonArea(HelpButton))) MainKey = ShowHelp(MainKey);
  if (LeftClicked(ButtonArea(AboutButton))) MainKey = ShowAbout(MainKey);
  if (LeftClicked(ButtonArea(CloseButton))) ShowExitScreen();
}

// ---- Keys ---------------------------------------------------------------------------------

// Only the code counts: Alt+K and "%" are both 37, Alt+U and Ctrl+V both 22, Ctrl+H and
// Backspace both 8, Alt+S is 31.
void DispatchKey() {
  switch (MainKey) {
    case KeyAltK:
      ToggleCodeMode();
      break;
    case KeyBackspace:
      MainKey = ShowHelp(MainKey);
      break;
    case KeyCtrlA:
      MainKey = ShowAbout(MainKey);
      break;
    case KeyAltU:
      ToggleHidePassword();
      break;
    case KeyCtrlC:
      ShowExitScreen();
      break;
    case KeyTab:
      NextField();
      break;
    case KeyAltS:
      RunCodingFromFields();
      break;
    default:
      break;
  }
}

}  // namespace

// ---- The loop -----------------------------------------------------------------------------

void ToggleCodeMode() {
  CodeModeBox.Checked = !CodeModeBox.Checked;
  MouseHide();
  DrawCheckBox(CodeModeBox);
  MouseShow();
  WaitMs(300);
}

void ToggleHidePassword() {
  HidePasswordBox.Checked = !HidePasswordBox.Checked;
  PasswordEntry.Masked = HidePasswordBox.Checked;
  MouseHide();
  DrawCheckBox(HidePasswordBox);
  DrawPasswordField(PasswordEntry);
  MouseShow();
  WaitMs(300);
}

void RunInteractiveLoop() {
  for (;;) {
    MouseShow();
    ShowHover();
    HandleClicks();
    if (KeyWaiting()) MainKey = ReadKeyCode();
    DispatchKey();
    if (MainKey != KeyEsc) MainKey = 0;
    if (MainKey == KeyEsc) ShowExitScreen();
    if (!AwaitInput()) ShowExitScreen();
  }
}
