// SPDX-License-Identifier: MIT
// Push buttons (grey and blue style) and check boxes.
#pragma once

#include <cstdint>

#include "device/text/str.h"

struct PushButton {
  int16_t X;
  int16_t Y;
  int16_t Width;
  int16_t Height;
  uint16_t Color;
  Str Caption;  // the first character is the hot letter
};

struct CheckBox {
  Str Caption;  // the first character is the hot letter
  int16_t X;
  int16_t Y;
  uint16_t MarkColor;  // low three bits: background of the mark cell
  uint16_t Color;
  bool Checked;
  uint8_t MarkChar;
};

// Grey style. Leaves text colour Color, background 7.
void DrawButton(PushButton& button);
// Blue style. Leaves text colour Color, background 1.
void DrawBlueButton(PushButton& button);
// Leaves text colour Color, background 7.
void DrawCheckBox(CheckBox& box);
