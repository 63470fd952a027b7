// SPDX-License-Identifier: MIT
// The user's own letters: paths and passwords hold what was typed or given as UTF-8 bytes, and
// each character of display width one takes one cell of the screen. Widths come from the C
// library (wcwidth under a UTF-8 locale of this module's own; the program's locale stays as
// it is). Whatever a text holds, each of its cells takes one screen cell, so nothing drawn
// after it moves.
#pragma once

#include <cstdint>

#include "device/text/str.h"

// A first byte of a character of two bytes or more: its payload bits, the continuation bytes
// that follow it, and the least character of that length (below it the form is overlong).
struct Utf8Lead {
  uint32_t Bits;
  int Continuations;
  uint32_t Least;
};
bool Utf8LeadOf(uint8_t lead, Utf8Lead& form);
// The value a lead of that least character and its continuations gave is a character: not
// overlong, no surrogate, not past U+10FFFF.
bool Utf8Valid(uint32_t value, uint32_t least);
// Bytes of the valid UTF-8 character at bytes (1 to 4, ASCII being 1), its character in
// codePoint; 0 when none starts there (a lone or cut-off byte, an overlong form, a surrogate,
// past U+10FFFF).
int Utf8Character(const uint8_t* bytes, int count, uint32_t& codePoint);
// Writes codePoint's UTF-8 form into out (room for 4 bytes); returns the count.
int Utf8Bytes(uint32_t codePoint, uint8_t* out);
// A printable character that takes exactly one cell, as the C library counts it: not wide,
// combining, a control or a format character of no width.
bool TakesOneCell(uint32_t codePoint);

// One cell of a text: its bytes and what it shows, as a console cell holds it. A valid
// character of width one shows itself; each byte of an invalid sequence shows its code page
// 437 look-alike; a character of another width shows the replacement glyph U+FFFD (an ASCII
// control its code page 437 picture).
struct TextCell {
  int Bytes;
  uint8_t Glyph;    // code page 437
  uint32_t Letter;  // 0, or the character shown when code page 437 has none (Glyph is then '?')
};
// The cell that starts at byte at (below text.Length).
TextCell CellOfText(const Str& text, int at);
// The cells the text takes on the screen: one for each character a field counts.
int TextCells(const Str& text);
// Keeps the bytes of at most the first count cells; a negative count empties the text.
void CutCells(Str& text, int count);
// Drops the bytes of the last cell; an empty text stays empty.
void DropLastCell(Str& text);
