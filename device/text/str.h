// SPDX-License-Identifier: MIT
// Str: the program's one string type. A length-prefixed run of at most 255 bytes, held in
// place (no heap), as every caption, path, password and message is: code page 437 in the
// program's own texts, and what the user typed or gave (UTF-8, device/utf8.h) in paths,
// passwords and file names.
#pragma once

#include <cstdint>

constexpr int StrCapacity = 255;

struct Str {
  uint8_t Length;
  uint8_t Chars[StrCapacity];
};

// A C string as a Str, cut to 255 characters.
Str StrOf(const char* s);
// count bytes as a Str, cut to 255 characters; a negative count gives the empty text.
Str StrOfBytes(const uint8_t* bytes, int count);
// Appends one character; a full text stays unchanged.
void AppendChar(Str& text, uint8_t c);
// Appends as much of tail as fits.
void AppendStr(Str& text, const Str& tail);
void AppendStr(Str& text, const char* tail);
// Keeps at most the first count characters; a negative count empties the text.
void CutStr(Str& text, int count);
// Drops the blanks at the end.
void TrimEnd(Str& text);
// True when text holds exactly the bytes of s.
bool StrIs(const Str& text, const char* s);
// True when both hold the same bytes.
bool SameStr(const Str& a, const Str& b);
// Decimal text, no leading blanks or zeros, a minus sign for negative numbers.
Str NumberText(int64_t number);
