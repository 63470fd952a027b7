// SPDX-License-Identifier: MIT
// The interactive loop. Each pass: show the pointer, hover colours, clicks (every one that
// holds acts, in order), at most one key code, the key's action, then MainKey is cleared
// unless it is Esc, which ends the program; the pass ends in the wait for input.
//
// Sections: sensitive areas; hover; clicks; keys; the loop and the toggles.
#include "shell/interactive_loop.h"

#include "device/console.h"
#include "device/keys.h"
#include "device/mouse.h"
#include "screen/exit_screen.h"
#include "screen/focus_ring.h"
#include "screen/main_screen.h"
#include "shell/coding_run.h"
#include "shell/help_about.h"

uint8_t MainKey = 0;

namespace {

// ---- Sensitive areas ----------------------------------------------------------------------

// An inclusive rectangle of one-based cells.
struct Area {
  int X1, Y1, X2, Y2;
};

bool Over(const Area& area) {
  return MouseOver(static_cast<uint16_t>(area.X1), static_cast<uint16_t>(area.Y1),
                   static_cast<uint16_t>(area.X2), static_cast<uint16_t>(area.Y2));
}

bool Clicked(const Area& area) {
  return MouseClicked(static_cast<uint16_t>(area.X1), static_cast<uint16_t>(area.Y1),
                      static_cast<uint16_t>(area.X2), static_cast<uint16_t>(area.Y2), 1);
}

// The caption starts at X+2, so its last letter lies outside; the code box also takes clicks
// in the four columns after it.
Area BoxHoverArea(const CheckBox& box) {
  return {box.X, box.Y, box.X + box.Caption.Length, box.Y};
}

Area CodeModeClickArea() {
  Area area = BoxHoverArea(CodeModeBox);
  area.X2 += 4;
  return area;
}

Area ButtonArea(const PushButton& button) {
  return {button.X, button.Y, button.X + button.Width, button.Y + button.Height};
}

// An entry field also answers on the row below its strip.
template <typename Field>
Area FieldArea(const Field& field) {
  return {field.X, field.Y, field.X + field.Width, field.Y + 1};
}

// ---- Hover --------------------------------------------------------------------------------

void HoverBlueButton(PushButton& button) {
  button.Color = Over(ButtonArea(button)) ? 12 : 15;
  DrawBlueButton(button);
}

// Between its hover and its click area the code box keeps its colour and is not drawn.
void ShowHover() {
  if (Over(BoxHoverArea(CodeModeBox))) {
    CodeModeBox.Color = 15;
    DrawCheckBox(CodeModeBox);
  } else if (!Over(CodeModeClickArea())) {
    CodeModeBox.Color = 0;
    DrawCheckBox(CodeModeBox);
  }
  HidePasswordBox.Color = Over(BoxHoverArea(HidePasswordBox)) ? 15 : 0;
  DrawCheckBox(HidePasswordBox);
  HoverBlueButton(CloseButton);
  HoverBlueButton(HelpButton);
  HoverBlueButton(AboutButton);
  StartButton.Color = Over(ButtonArea(StartButton)) ? 15 : 0;
  DrawButton(StartButton);
}

// ---- Clicks -------------------------------------------------------------------------------

bool DrawToEdit(PasswordField& field) {
  return DrawPasswordField(field);
}
bool DrawToEdit(PathField& field) {
  return DrawPathField(field);
}

// Drawing an active field runs its edit loop until Enter, Esc, Tab or a click; Tab hands the
// focus round the ring.
template <typename Field>
void EditField(Field& field) {
  WaitMs(100);
  field.Active = true;
  MouseHide();
  if (DrawToEdit(field)) NextField();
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
  if (Clicked(CodeModeClickArea())) ToggleCodeMode();
  if (Clicked(BoxHoverArea(HidePasswordBox))) ToggleHidePassword();
  if (Clicked(FieldArea(PasswordEntry))) EditField(PasswordEntry);
  if (Clicked(FieldArea(InputPathField))) EditField(InputPathField);
  if (Clicked(FieldArea(OutputPathField))) EditField(OutputPathField);
  if (Clicked(ButtonArea(StartButton))) StartFromButton();
  if (Clicked(ButtonArea(HelpButton))) MainKey = ShowHelp(MainKey);
  if (Clicked(ButtonArea(AboutButton))) MainKey = ShowAbout(MainKey);
  if (Clicked(ButtonArea(CloseButton))) ShowExitScreen();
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
