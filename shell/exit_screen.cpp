// SPDX-License-Identifier: MIT
// The exit screen.
#include "shell/exit_screen.h"

#include "device/console/console.h"
#include "device/program/break.h"
#include "device/program/program.h"
#include "device/program/report.h"
#include "screen/text_cursor.h"
#include "velmo_version.h"

// Row 4 stays blank.
const ExitLine ExitScreenLines[ExitScreenLineCount] = {
    {16, 1, 15, "Velmo " VELMO_VERSION " - codes and decodes one file with a password"},
    {25, 2, 13, "a light one-byte mask, not encryption"},
    {28, 3, 11, "run without parameters for the full screen"},
    {38, 5, 9, "use:"},
    {12, 6, 10, "velmo.exe [(-/+)c] <input_file> <output_file> <password>"},
    {36, 7, 12, "Switches:"},
    {33, 8, 11, "  +c   - code  "},
    {33, 9, 11, "  -c   - decode"},
};

void EndOnExitScreen(int exitCode) {
  ShowCursor();
  SetTextMode(TextMode80x25);
  ClearScreen();
  for (const ExitLine& line : ExitScreenLines) {
    MoveCursor(line.Column, line.Row);
    SetTextColor(line.Color);
    WriteText(StrOf(line.Text));
  }
  EndProgram(exitCode);
}

// 0, or 1 when a session started with the four words did not end on a completed run.
void ShowExitScreen() {
  EndOnExitScreen(OrdinaryEndCode());
}
