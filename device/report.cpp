// Lines outside the screen, on standard output and standard error.
#include "device/report.h"

#include <unistd.h>

#include <cerrno>

#include "device/cp437.h"

namespace {

Str EndReport;
bool EndReportKept = false;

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
  const char* next = line.Bytes;
  int left = line.Length;
  while (left > 0) {
    ssize_t written = write(fd, next, static_cast<size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    next += written;
    left -= static_cast<int>(written);
  }
  return true;
}

}  // namespace

bool PrintLine(const Str& text) {
  return WriteLine(1, text);
}

void ReportAtEnd(const Str& message) {
  EndReport = StrOf("velmo: ");
  AppendStr(EndReport, message);
  TrimEnd(EndReport);
  EndReportKept = true;
}

static void AppendHex(Str& text, uint16_t value) {
  static const char Digits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4)
    AppendChar(text, static_cast<uint8_t>(Digits[(value >> shift) & 15]));
}

// The same words as the line the fatal path writes at the cursor.
void ReportRuntimeError(int code, uint16_t segment, uint16_t offset) {
  Str text = StrOf("Runtime error ");
  int shown = code < 0 ? 0 : code % 1000;
  AppendChar(text, static_cast<uint8_t>('0' + shown / 100));
  AppendChar(text, static_cast<uint8_t>('0' + shown / 10 % 10));
  AppendChar(text, static_cast<uint8_t>('0' + shown % 10));
  AppendStr(text, " at ");
  AppendHex(text, segment);
  AppendChar(text, ':');
  AppendHex(text, offset);
  AppendChar(text, '.');
  ReportAtEnd(text);
}

void WriteEndReport() {
  if (!EndReportKept) return;
  EndReportKept = false;
  WriteLine(2, EndReport);  // a line that cannot be written leaves nobody to tell
}
