// SPDX-License-Identifier: MIT
#include "device/text/str.h"

#include <cstring>

Str StrOfBytes(const uint8_t* bytes, int count) {
  Str text{};
  if (count < 0) count = 0;
  // Bounded before the cast below: Length is one byte, and 256 would wrap to 0.
  if (count > StrCapacity) count = StrCapacity;
  if (count > 0) std::memcpy(text.Chars, bytes, static_cast<size_t>(count));
  text.Length = static_cast<uint8_t>(count);
  return text;
}

Str StrOf(const char* s) {
  size_t length = std::strlen(s);
  // Compared as size_t, before narrowing, so that a huge length cannot turn into a wrong int.
  int count = length > StrCapacity ? StrCapacity : static_cast<int>(length);
  return StrOfBytes(reinterpret_cast<const uint8_t*>(s), count);
}

void AppendChar(Str& text, uint8_t c) {
  if (text.Length < StrCapacity) text.Chars[text.Length++] = c;
}

void AppendStr(Str& text, const Str& tail) {
  for (int i = 0; i < tail.Length; ++i)
    AppendChar(text, tail.Chars[i]);
}

void AppendStr(Str& text, const char* tail) {
  while (*tail != '\0')
    AppendChar(text, static_cast<uint8_t>(*tail++));
}

void CutStr(Str& text, int count) {
  if (count < 0) count = 0;
  // Only ever shortens: a larger count would bring bytes past the end into the text.
  if (count < text.Length) text.Length = static_cast<uint8_t>(count);
}

void TrimEnd(Str& text) {
  while (text.Length > 0 && text.Chars[text.Length - 1] == ' ')
    text.Length--;
}

bool StrIs(const Str& text, const char* s) {
  size_t length = std::strlen(s);
  // The lengths are compared first, so memcmp stays within both. A text holding a zero byte
  // matches no C string.
  return length == text.Length && std::memcmp(text.Chars, s, length) == 0;
}

bool SameStr(const Str& a, const Str& b) {
  return a.Length == b.Length && std::memcmp(a.Chars, b.Chars, a.Length) == 0;
}

Str NumberText(int64_t number) {
  // The magnitude as unsigned, so that the most negative number has one too.
  uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : number;
  uint8_t digits[20];
  int count = 0;
  // The body runs once even for 0, which gives "0". Digits come out lowest first: -305 is stored
  // as 5, 0, 3, and the loop below reads them backwards after the minus sign.
  do {
    digits[count++] = static_cast<uint8_t>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  Str text{};
  if (number < 0) AppendChar(text, '-');
  while (count > 0)
    AppendChar(text, digits[--count]);
  return text;
}
