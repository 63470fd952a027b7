// SPDX-License-Identifier: MIT
// The fatal path of a file call.
#include "device/program/runtime_error.h"

#include "device/files/failure.h"
#include "device/files/files.h"
#include "device/program/break.h"
#include "device/program/program.h"
#include "device/program/report.h"
#include "device/terminal/grid.h"

void EndWithRuntimeError(int code) {
  if (code == ErrorBroken) RunBreak();
  CheckBreak();  // a break that came first ends the program as a break
  Str text = RuntimeErrorText(code);
  PutText(text);
  PutChar(13);
  PutChar(10);
  EndLine line = StartEndLine();
  AppendRuntimeError(line, text, code);
  ReportAtEnd(line);
  EndProgram(code);
}
