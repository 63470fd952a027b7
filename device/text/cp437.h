// SPDX-License-Identifier: MIT
// Code page 437, the glyph set of the program's screen and texts, in Unicode terms.
#pragma once

#include <cstdint>

// The character each of the 256 codes shows. Code 0 shows as a blank; 1-31 and 127 are the
// picture glyphs (smileys, arrows, the house), not control codes.
extern const uint16_t Cp437Unicode[256];

// The code 128-255 or 32-126 that shows this character, or -1 when code page 437 has none.
// The picture glyphs 1-31 and 127 are left out: typed, they would read as control keys.
int Cp437OfUnicode(uint32_t codePoint);

// Writes the UTF-8 form of code's character into out (room for 3 bytes); returns the count.
int Cp437Utf8(uint8_t code, char* out);
