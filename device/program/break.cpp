// SPDX-License-Identifier: MIT
// The break, carried out on the main line.
#include "device/program/break.h"

#include "device/files/files.h"
#include "device/program/program.h"
#include "device/program/report.h"
#include "device/terminal/grid.h"
#include "device/terminal/input_wait.h"

// A break after the output took its name leaves it there: the line says so, so that nobody
// takes the break's exit code for the older file kept.
static void ReportPlacedOutput() {
  Str path{};
  if (!OutputPlaced(path)) return;
  EndLine line = StartEndLine();
  AppendName(line, path);
  AppendWords(line, " was written whole before the break");
  ReportAtEnd(line);
}

void RunBreak() {
  BreakSignal = 0;
  BreakRunning = 1;
  DiscardKeys(TerminalInputState());
  PutChar(94);
  PutChar(67);
  PutChar(13);
  PutChar(10);
  ReportPlacedOutput();
  EndProgram(255);
}
