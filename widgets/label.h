// Text labels: one line of text at a fixed cell, optionally on a light grey clearing strip
// that also cuts the text to fit.
#pragma once

#include <cstdint>

#include "device/str.h"

struct TextLabel {
  Str Text;
  int16_t ClearWidth;  // 0: no strip, no cutting; else cells X..X+ClearWidth painted grey
  int16_t X;
  int16_t Y;
  uint16_t Color;  // low 8 bits: text colour (16 and more blink)
};

// May shorten Text in place, for good. Leaves text colour Color, background unchanged.
void DrawLabel(TextLabel& label);
