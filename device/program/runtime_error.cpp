// SPDX-License-Identifier: MIT
// The fatal path of a file call.
#include "device/program/runtime_error.h"

#include "device/console.h"
#include "device/files/failure.h"
#include "device/files/files.h"
#include "device/program.h"

void EndWithRuntimeError(int code) {
  if (code == ErrorBroken) RunBreak();
  Str text = RuntimeErrorText(code);
  WriteText(text);
  WriteChar(13);
  WriteChar(10);
  ReportRuntimeError(text, code);
  EndProgram(code);
}
