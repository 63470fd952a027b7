// Lines outside the screen, on standard output and standard error.
#include "device/report.h"

#include "device/cp437.h"
#include "device/terminal.h"

namespace {

Str EndReport;
bool EndReportKept = false;
Str EndReason;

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

void ReportReasonAtEnd(const Str& reason) {
  EndReason = Str{};
  if (reason.Length == 0) return;
  EndReason = StrOf("velmo: ");
  AppendStr(EndReason, reason);
}

// A line that cannot be written leaves nobody to tell.
void WriteEndReport() {
  if (EndReportKept) WriteLine(2, EndReport);
  if (EndReason.Length > 0) WriteLine(2, EndReason);
  EndReportKept = false;
  EndReason = Str{};
}
