// SPDX-License-Identifier: MIT
// The line for standard error, built in pieces.
#include "device/text/end_line.h"

#include <cstring>

#include "device/text/cp437.h"
#include "device/text/utf8.h"

namespace {

// Room is kept for the line end.
void AppendByte(EndLine& line, char byte) {
  if (line.Length < EndLineCapacity - 1) line.Bytes[line.Length++] = byte;
}

// A control character, C0 or C1: a terminal may take it for the start of a command.
bool IsControl(uint32_t c) {
  return c < 32 || (c >= 127 && c < 160);
}

}  // namespace

EndLine StartEndLine() {
  EndLine line{};
  AppendWords(line, "velmo: ");
  return line;
}

void AppendWords(EndLine& line, const char* words) {
  for (const char* c = words; *c != '\0'; ++c)
    AppendByte(line, *c);
}

// A whole Str always fits.
void AppendGlyphs(EndLine& line, const Str& text) {
  char glyph[4];
  for (int i = 0; i < text.Length; ++i) {
    int count = Cp437Utf8(text.Chars[i], glyph);
    if (line.Length + count >= EndLineCapacity - 1) return;
    std::memcpy(line.Bytes + line.Length, glyph, static_cast<size_t>(count));
    line.Length += count;
  }
}

void AppendScreenText(EndLine& line, const Str& text) {
  Str trimmed = text;
  TrimEnd(trimmed);
  AppendGlyphs(line, trimmed);
}

// A UTF-8 character is kept whole, and a byte of none as it is, unless it is a control (a
// C1 control as a raw byte too, which a terminal of 8-bit controls obeys).
void AppendName(EndLine& line, const Str& path) {
  AppendByte(line, '\'');
  for (int i = 0; i < path.Length;) {
    uint32_t c = 0;
    int count = Utf8Character(path.Chars + i, path.Length - i, c);
    if (count == 0) {
      c = path.Chars[i];
      count = 1;
    }
    if (IsControl(c)) {
      AppendByte(line, '?');
    } else {
      for (int k = 0; k < count; ++k)
        AppendByte(line, static_cast<char>(path.Chars[i + k]));
    }
    i += count;
  }
  AppendByte(line, '\'');
}

void AppendNumber(EndLine& line, int64_t number) {
  AppendGlyphs(line, NumberText(number));
}
