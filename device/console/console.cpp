// SPDX-License-Identifier: MIT
// The writes of the console: a break pending ends the program before anything is drawn.
#include "device/console/console.h"

#include "device/program/break.h"

void WriteChar(uint8_t c) {
  CheckBreak();
  PutChar(c);
}

void WriteText(const Str& text) {
  for (int i = 0; i < text.Length; ++i)
    WriteChar(text.Chars[i]);
}

void WriteUserText(const Str& text) {
  CheckBreak();
  PutUserText(text);
}
