// SPDX-License-Identifier: MIT
// UTF-8 characters, their widths, and the cells a text takes.
#include "device/text/utf8.h"

#include <locale.h>
#include <wchar.h>

#include "device/text/cp437.h"

namespace {

constexpr uint32_t Replacement = 0xFFFD;

// Made once, at the first use (the program has one thread): C.UTF-8 is built into the C
// library, so this fails only on a broken system, and then no character outside ASCII counts
// as one cell.
locale_t Utf8 = locale_t{};
bool Utf8Made = false;

locale_t Utf8Locale() {
  if (!Utf8Made) {
    Utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    Utf8Made = true;
  }
  return Utf8;
}

int WidthOf(uint32_t codePoint) {
  locale_t utf8 = Utf8Locale();
  if (utf8 == locale_t{}) return -1;
  locale_t previous = uselocale(utf8);
  int width = wcwidth(static_cast<wchar_t>(codePoint));
  uselocale(previous);
  return width;
}

}  // namespace

bool Utf8LeadOf(uint8_t lead, Utf8Lead& form) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    form = {lead & 0x1Fu, 1, 0x80};
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    form = {lead & 0x0Fu, 2, 0x800};
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    form = {lead & 0x07u, 3, 0x10000};
  } else {
    return false;
  }
  return true;
}

bool Utf8Valid(uint32_t value, uint32_t least) {
  return value >= least && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

int Utf8Character(const uint8_t* bytes, int count, uint32_t& codePoint) {
  if (count < 1) return 0;
  if (bytes[0] < 0x80) {
    codePoint = bytes[0];
    return 1;
  }
  Utf8Lead form{};
  if (!Utf8LeadOf(bytes[0], form) || count <= form.Continuations) return 0;
  uint32_t value = form.Bits;
  for (int i = 1; i <= form.Continuations; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (bytes[i] & 0x3Fu);
  }
  if (!Utf8Valid(value, form.Least)) return 0;
  codePoint = value;
  return form.Continuations + 1;
}

int Utf8Bytes(uint32_t codePoint, uint8_t* out) {
  if (codePoint < 0x80) {
    out[0] = static_cast<uint8_t>(codePoint);
    return 1;
  }
  int count = codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
  static const uint8_t LeadMarks[5] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (int i = count - 1; i > 0; --i) {
    out[i] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    codePoint >>= 6;
  }
  out[0] = static_cast<uint8_t>(LeadMarks[count] | codePoint);
  return count;
}

bool TakesOneCell(uint32_t codePoint) {
  if (codePoint < 0x80) return codePoint >= 0x20 && codePoint < 0x7F;
  return WidthOf(codePoint) == 1;
}

TextCell CellOfText(const Str& text, int at) {
  uint8_t byte = text.Chars[at];
  // ASCII, controls included, is its own code page 437 glyph: the common case, taken first.
  if (byte < 0x80) return TextCell{1, byte, 0};
  uint32_t codePoint = 0;
  int bytes = Utf8Character(text.Chars + at, text.Length - at, codePoint);
  if (bytes == 0) return TextCell{1, byte, 0};
  if (!TakesOneCell(codePoint)) return TextCell{bytes, '?', Replacement};
  int code = Cp437OfUnicode(codePoint);
  if (code >= 0) return TextCell{bytes, static_cast<uint8_t>(code), 0};
  return TextCell{bytes, '?', codePoint};
}

// The edit loop asks for this on every pass (the caret's column): ASCII is counted in place.
int TextCells(const Str& text) {
  int cells = 0;
  for (int at = 0; at < text.Length; ++cells)
    at += text.Chars[at] < 0x80 ? 1 : CellOfText(text, at).Bytes;
  return cells;
}

void CutCells(Str& text, int count) {
  int at = 0;
  for (int cells = 0; cells < count && at < text.Length; ++cells)
    at += CellOfText(text, at).Bytes;
  CutStr(text, at);
}

void DropLastCell(Str& text) {
  int last = 0;
  for (int at = 0; at < text.Length; at += CellOfText(text, at).Bytes)
    last = at;
  CutStr(text, last);
}
