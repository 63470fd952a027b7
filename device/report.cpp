// SPDX-License-Identifier: MIT
// Lines outside the screen, on standard output and standard error.
#include "device/report.h"

#include <cstring>

#include "device/cp437.h"
#include "device/terminal.h"
#include "device/utf8.h"

namespace {

EndLine EndReport;
bool EndReportKept = false;
bool EndFailed = false;

// Room is kept for the line end.
void AppendByte(EndLine& line, char byte) {
  // Length stops at 1023, so the line end still fits at index 1023; further bytes are dropped
  // silently.
  if (line.Length < EndLineCapacity - 1) line.Bytes[line.Length++] = byte;
}

// Code page 437 text as UTF-8 (a whole Str always fits).
void AppendCp437(EndLine& line, const Str& text) {
  char glyph[4];
  for (int i = 0; i < text.Length; ++i) {
    int count = Cp437Utf8(text.Chars[i], glyph);
    // Tested for the whole glyph, so a full line ends between characters and not inside a UTF-8
    // sequence; the rest of the text is dropped.
    if (line.Length + count >= EndLineCapacity - 1) return;
    std::memcpy(line.Bytes + line.Length, glyph, static_cast<size_t>(count));
    line.Length += count;
  }
}

// A control character, C0 or C1: a terminal may take it for the start of a command.
bool IsControl(uint32_t c) {
  return c < 32 || (c >= 127 && c < 160);
}

bool WriteLine(int fd, EndLine& line) {
  // The line end goes into the caller's line itself, so writing the same line twice would add a
  // second one.
  line.Bytes[line.Length++] = '\n';
  return WriteAll(fd, line.Bytes, line.Length);
}

}  // namespace

bool PrintLine(const Str& text) {
  EndLine line{};
  AppendCp437(line, text);
  return WriteLine(1, line);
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
  AppendCp437(line, trimmed);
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
  AppendCp437(line, NumberText(number));
}

void ReportAtEnd(const EndLine& line) {
  // A full copy, so the caller's line may be a local.
  EndReport = line;
  EndReportKept = true;
  EndFailed = true;
}

void ClearEndReport() {
  EndReportKept = false;
  EndFailed = false;
}

int OrdinaryEndCode() {
  return EndFailed ? 1 : 0;
}

// A line that cannot be written leaves nobody to tell.
void WriteEndReport() {
  if (EndReportKept) WriteLine(2, EndReport);
  EndReportKept = false;
}
