// SPDX-License-Identifier: MIT
// Lines outside the screen, on standard output and standard error.
#include "device/program/report.h"

#include "device/base/signal_flags.h"
#include "device/program/program.h"
#include "device/terminal/link.h"
#include "device/terminal/terminal.h"

namespace {

EndLine EndReport;
bool EndReportKept = false;
bool EndFailed = false;

bool WriteLine(int fd, EndLine& line) {
  line.Bytes[line.Length++] = '\n';
  return WriteAll(fd, line.Bytes, line.Length);
}

}  // namespace

bool PrintLine(const Str& text) {
  EndLine line{};
  AppendGlyphs(line, text);
  return WriteLine(1, line);
}

bool PrintTerminalReset() {
  return ResetTerminal();
}

void ReportAtEnd(const EndLine& line) {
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
