// SPDX-License-Identifier: MIT
// The focus ring: the fields in their fixed order, one step a Tab.
#include "screen/focus_ring.h"

#include "screen/main_screen.h"

namespace {

void MoveFocus() {
  if (PasswordEntry.Active) {
    PasswordEntry.Active = false;
    InputPathField.Active = true;
  } else if (InputPathField.Active) {
    InputPathField.Active = false;
    OutputPathField.Active = true;
  } else if (OutputPathField.Active) {
    OutputPathField.Active = false;
    PasswordEntry.Active = true;
  } else {
    PasswordEntry.Active = true;
  }
}

// One step of the ring: the fields in their fixed order, the one with the focus edited. True
// when its loop ended with Tab; the fields after it are drawn by the next step.
bool FocusStep() {
  MoveFocus();
  return EditPasswordField(PasswordEntry) || EditPathField(InputPathField) ||
         EditPathField(OutputPathField);
}

}  // namespace

void NextField() {
  bool handedOn = true;
  while (handedOn)
    handedOn = FocusStep();
}
