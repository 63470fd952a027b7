// SPDX-License-Identifier: MIT
// Text labels: one line of text at a fixed cell, optionally on a light grey clearing strip
// that also cuts the text to fit. Also the glyphs and the one placement rule every widget
// shares.
#pragma once

#include <cstdint>

#include "device/text/str.h"

// Code page 437 glyphs with a role in the widget kit.
constexpr uint8_t GlyphTopLeft = 201;
constexpr uint8_t GlyphHorizontal = 205;
constexpr uint8_t GlyphTopRight = 187;
constexpr uint8_t GlyphVertical = 186;
constexpr uint8_t GlyphBottomLeft = 200;
constexpr uint8_t GlyphBottomRight = 188;
constexpr uint8_t GlyphTeeLeft = 185;    // ╣
constexpr uint8_t GlyphTeeRight = 204;   // ╠
constexpr uint8_t GlyphFullBlock = 219;  // shows only its text colour, whatever the background
constexpr uint8_t GlyphCaret = 221;
constexpr uint8_t GlyphShade = 177;
constexpr uint8_t GlyphBlank = 32;

// The screen's background colour.
constexpr int ScreenGrey = 7;

// Every border cell, strip cell and single glyph is placed with a cursor move of its own.
void PutGlyph(int column, int row, uint8_t glyph);

struct TextLabel {
  Str Text;
  int16_t ClearWidth;  // 0: no strip, no cutting; else cells X..X+ClearWidth painted grey
  int16_t X;
  int16_t Y;
  uint16_t Color;  // low 8 bits: text colour (16 and more blink)
};

// May shorten Text in place, for good. Leaves text colour Color, background unchanged.
void DrawLabel(TextLabel& label);
