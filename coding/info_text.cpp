// SPDX-License-Identifier: MIT
// The Info panel's texts: name, size, attributes, time and date of the input file.
#include "coding/info_text.h"

namespace {

struct AttrLetter {
  uint16_t Bit;
  const char* Letters;
};

// The order in which the letters stand on the line.
constexpr AttrLetter AttrLetterTable[] = {
    {AttrReadOnly, " R"}, {AttrHidden, " H"},    {AttrSystem, " S"},
    {AttrVolume, " V"},   {AttrDirectory, " D"}, {AttrArchive, " A"},
};

Str Joined(const char* head, const Str& tail) {
  Str text = StrOf(head);
  AppendStr(text, tail);
  return text;
}

// Three numbers of at least two digits each, joined: a time or a date.
Str JoinedDigits(uint16_t first, uint16_t second, uint16_t third, uint8_t separator) {
  Str text = TwoDigits(first);
  AppendChar(text, separator);
  AppendStr(text, TwoDigits(second));
  AppendChar(text, separator);
  AppendStr(text, TwoDigits(third));
  return text;
}

bool IsSeparator(uint8_t c) {
  return c == '\\' || c == '/';
}

}  // namespace

Str TwoDigits(uint16_t number) {
  Str digits = NumberText(number);
  if (digits.Length != 1) return digits;
  return Joined("0", digits);
}

Str SizeLineText(int64_t size) {
  Str text = Joined("Rozmiar: ", NumberText(size / 1024));
  AppendChar(text, ',');
  AppendStr(text, NumberText(size % 1024));
  AppendStr(text, " kB");
  return text;
}

Str UnknownSizeLineText() {
  return StrOf("Rozmiar: ? kB");
}

Str AttrLettersOf(uint16_t attributes) {
  Str letters{};
  for (const AttrLetter& letter : AttrLetterTable)
    if ((attributes & letter.Bit) != 0) AppendStr(letters, letter.Letters);
  if (letters.Length == 0) letters = StrOf(" N");
  return letters;
}

Str FileNameOfPath(const Str& path) {
  if (path.Length == 0) return Str{};
  // The last character is always taken, so a trailing separator stays in the name.
  int first = path.Length - 1;
  while (first > 0 && !IsSeparator(path.Chars[first - 1]))
    --first;
  return StrOfBytes(path.Chars + first, path.Length - first);
}

InfoLines InfoLinesOf(const Str& path, const InputFacts& info) {
  InfoLines text{};
  text.Lines[0] = Joined("Nazwa: ", FileNameOfPath(path));
  text.Lines[1] = info.Stream ? UnknownSizeLineText() : SizeLineText(info.Size);
  text.Lines[2] = Joined("Attr:", AttrLettersOf(info.Attributes));
  DateTime time = UnpackStamp(info.TimeStamp);
  text.Lines[3] = Joined("Czas utw.: ", JoinedDigits(time.Hour, time.Minute, time.Second, ':'));
  DateTime date = UnpackStamp(info.DateStamp);
  text.Lines[4] = Joined("Data utw.: ", JoinedDigits(date.Day, date.Month, date.Year, '-'));
  return text;
}
