// SPDX-License-Identifier: MIT
// Source file information: name, size, attributes, time and date of the input file.
#include "coding/file_info.h"

#include "device/program/runtime_error.h"
#include "device/streams.h"
#include "screen/main_screen.h"
#include "screen/status_line.h"

// Reads the input's size, attributes and time stamp and draws them with its name as rows of the
// Info panel. ShowFileInfo opens the file, queries it while it is open, and closes it again.
// RunCoding calls it before its own checks, since SourceSizeKnown decides there whether an empty
// input has to be looked for by reading.
FileVar InputFile;
int64_t SourceSize = 0;
bool SourceSizeKnown = false;
Str AttrLetters;

namespace {

constexpr int16_t InfoColumn = 31;
constexpr int16_t InfoClearWidth = 22;

struct AttrLetter {
  uint16_t Bit;
  const char* Letters;
};

// The order in which the letters stand on the line.
constexpr AttrLetter AttrLetterTable[] = {
    {AttrReadOnly, " R"}, {AttrHidden, " H"},    {AttrSystem, " S"},
    {AttrVolume, " V"},   {AttrDirectory, " D"}, {AttrArchive, " A"},
};

void DrawInfoLine(TextLabel& label, int16_t row, const Str& text) {
  label.X = InfoColumn;
  label.Y = row;
  label.Color = 0;
  label.ClearWidth = InfoClearWidth;
  label.Text = text;
  DrawLabel(label);
}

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

// Only a one-character number gets the zero: 7 becomes "07", while 2024 passes through whole, so
// the year can share JoinedDigits with day and month.
Str TwoDigits(uint16_t number) {
  Str digits = NumberText(number);
  if (digits.Length != 1) return digits;
  return Joined("0", digits);
}

// The part after the comma is a count of bytes, not a decimal fraction, and is not padded: 1536
// gives "1,512 kB" and 1029 gives "1,5 kB".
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

void CollectAttrLetters(uint16_t attributes) {
  AttrLetters = Str{};
  for (const AttrLetter& letter : AttrLetterTable)
    if ((attributes & letter.Bit) != 0) AppendStr(AttrLetters, letter.Letters);
  if (AttrLetters.Length == 0) AttrLetters = StrOf(" N");
}

Str FileNameOfPath(const Str& path) {
  if (path.Length == 0) return Str{};
  // The last character is always taken, so a trailing separator stays in the name.
  int first = path.Length - 1;
  // For "in/a.txt" this walks from index 7 down to 3, just after the slash; "dir/" meets no
  // earlier separator and comes back whole.
  while (first > 0 && !IsSeparator(path.Chars[first - 1]))
    --first;
  return StrOfBytes(path.Chars + first, path.Length - first);
}

bool ShowFileInfo(const Str& inputPath) {
  StartReadingAnew(InputFile);
  BindFile(InputFile, inputPath);
  if (OpenRead(InputFile) != 0) {
    ShowStatusMessage("\"CAN`T READ FROM INPUT FILE\"");
    return false;
  }
  bool stream = ReadAsStream(InputFile);
  SourceSize = 0;
  if (!stream) {
    if (int code = FileLength(InputFile, SourceSize)) EndWithRuntimeError(code);
  }
  SourceSizeKnown = SourceSize > 0;
  DrawInfoLine(NameLabel, 10, Joined("Nazwa: ", FileNameOfPath(inputPath)));
  DrawInfoLine(SizeLabel, 12, stream ? UnknownSizeLineText() : SizeLineText(SourceSize));
  CollectAttrLetters(FileAttributes(InputFile));
  DrawInfoLine(AttrLabel, 14, Joined("Attr:", AttrLetters));
  DateTime time = UnpackStamp(FileStamp(InputFile));
  DrawInfoLine(TimeLabel, 16,
               Joined("Czas utw.: ", JoinedDigits(time.Hour, time.Minute, time.Second, ':')));
  DateTime date = UnpackStamp(FileStamp(InputFile));  // the date line reads the stamp anew
  DrawInfoLine(DateLabel, 18,
               Joined("Data utw.: ", JoinedDigits(date.Day, date.Month, date.Year, '-')));
  return true;
}
