// Entry fields and the focus ring. Drawing an Active field runs its edit loop.
#pragma once

#include <cstdint>

#include "device/str.h"

struct PathField {
  Str Text;
  int16_t X;
  int16_t Y;
  int16_t Width;  // longest text editing leaves; the strip covers X..X+Width
  uint16_t FieldColor;
  uint16_t InkColor;
  bool Active;
};

struct PasswordField {
  Str Text;
  int16_t X;
  int16_t Y;
  uint8_t MaskChar;
  bool Masked;
  int16_t Width;
  uint16_t FieldColor;
  uint16_t InkColor;
  bool Active;
};

// Draw the field and, if Active, edit it until Enter, Esc or a left click; Active is clear on
// return. Leave text colour InkColor, background 7.
void DrawPathField(PathField& field);
void DrawPasswordField(PasswordField& field);
// Moves the focus around PasswordEntry -> InputPathField -> OutputPathField -> PasswordEntry
// and draws the three fields, editing the one that has the focus.
void NextField();
