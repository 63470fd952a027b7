// SPDX-License-Identifier: MIT
// Entry fields, drawn or edited. A field takes every printable
// character of one cell, kept as its UTF-8 bytes; Width, the caret and the mask count cells
// (device/utf8.h), and keys without a character change nothing.
#pragma once

#include <cstdint>

#include "device/text/str.h"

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

// Draws the field; leaves the text cursor hidden, text colour InkColor, background 7.
void DrawPathField(const PathField& field);
void DrawPasswordField(const PasswordField& field);
// Draws the field and, if Active, edits it until Enter, Esc, Tab or a left click, the caret
// blinking after the text; leaves what drawing leaves. True when Tab handed the focus on:
// the field is then still Active, for the caller to move the focus (the focus ring); else
// Active is clear on return.
bool EditPathField(PathField& field);
bool EditPasswordField(PasswordField& field);

// The caret's blink, counted in ticks of elapsed time at 20,000 a second: on from the first
// pass, then 4999 ticks off and 5001 on, so that one period is half a second on any machine.
struct CaretBlink {
  int32_t Counter;  // 10000 down to 0
  bool On;
  bool Started;
  int64_t LastTick;
};

constexpr int64_t MicrosPerBlinkTick = 50;

void StartBlink(CaretBlink& blink);
// One pass of the edit loop at the given time.
void AdvanceBlink(CaretBlink& blink, int64_t nowMicros);
// When, after a pass, the caret next changes: the time in microseconds of the first tick at
// which AdvanceBlink turns it on or off.
int64_t NextBlinkChange(const CaretBlink& blink);
