// SPDX-License-Identifier: MIT
// Lines outside the screen, on standard output and standard error.
#include "device/report.h"

#include <cstring>

#include "device/cp437.h"
#include "device/terminal.h"

namespace {

EndLine EndReport;
bool EndReportKept = false;
bool EndFailed = false;
bool ScreenWithheld = false;
EndLine EndReason;
bool EndReasonKept = false;

// A line of at most 255 characters as UTF-8 (up to three bytes each) and its line end.
struct LineBytes {
  char Bytes[StrCapacity * 3 + 1];
  int Length;
};

void AppendText(LineBytes& line, const Str& text) {
  for (int i = 0; i < text.Length; ++i)
    line.Length += Cp437Utf8(text.Chars[i], line.Bytes + line.Length);
}

bool WriteLine(int fd, const Str& text) {
  LineBytes line{};
  AppendText(line, text);
  line.Bytes[line.Length++] = '\n';
  return WriteAll(fd, line.Bytes, line.Length);
}

// Room is kept for the line end.
void AppendByte(EndLine& line, char byte) {
  if (line.Length < EndLineCapacity - 1) line.Bytes[line.Length++] = byte;
}

}  // namespace

bool PrintLine(const Str& text) {
  return WriteLine(1, text);
}

bool PrintTerminalReset() {
  return ResetTerminal();
}

EndLine StartEndLine() {
  EndLine line{};
  AppendWords(line, "velmo: ");
  return line;
}

void AppendWords(EndLine& line, const char* words) {
  for (const char* c = words; *c != '\0'; ++c)
    AppendByte(line, *c);
}

void AppendScreenText(EndLine& line, const Str& text) {
  Str trimmed = text;
  TrimEnd(trimmed);
  char glyph[4];
  for (int i = 0; i < trimmed.Length; ++i) {
    int count = Cp437Utf8(trimmed.Chars[i], glyph);
    if (line.Length + count >= EndLineCapacity - 1) return;
    std::memcpy(line.Bytes + line.Length, glyph, static_cast<size_t>(count));
    line.Length += count;
  }
}

void AppendName(EndLine& line, const Str& path) {
  AppendByte(line, '\'');
  for (int i = 0; i < path.Length; ++i) {
    uint8_t c = path.Chars[i];
    AppendByte(line, c < 32 || c == 127 ? '?' : static_cast<char>(c));
  }
  AppendByte(line, '\'');
}

void AppendNumber(EndLine& line, int64_t number) {
  char digits[24];
  int count = 0;
  uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : number;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (number < 0) AppendByte(line, '-');
  while (count > 0)
    AppendByte(line, digits[--count]);
}

void ReportAtEnd(const EndLine& line, bool failed) {
  EndReport = line;
  EndReportKept = true;
  EndFailed = failed;
}

void ReportAtEnd(const Str& message) {
  EndLine line = StartEndLine();
  AppendScreenText(line, message);
  ReportAtEnd(line, EndFailed);
}

void ClearEndReport() {
  EndReportKept = false;
  EndReasonKept = false;
  EndFailed = false;
}

int OrdinaryEndCode() {
  return EndFailed ? 1 : 0;
}

void ReportReasonAtEnd(const EndLine& reason) {
  EndReason = reason;
  EndReasonKept = true;
}

void ForgetReasonAtEnd() {
  EndReasonKept = false;
}

namespace {

// A line that cannot be written leaves nobody to tell.
void WriteEndLine(EndLine& line) {
  line.Bytes[line.Length++] = '\n';
  WriteAll(2, line.Bytes, line.Length);
}

}  // namespace

void WriteEndReport() {
  if (EndReportKept) WriteEndLine(EndReport);
  if (EndReasonKept) WriteEndLine(EndReason);
  EndReportKept = false;
  EndReasonKept = false;
}

void WithholdFinalScreen() {
  ScreenWithheld = true;
}

bool FinalScreenWithheld() {
  return ScreenWithheld;
}
