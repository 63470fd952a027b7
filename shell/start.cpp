// Program start and the exit screen.
#include "shell/start.h"

#include "device/console.h"
#include "device/files.h"
#include "device/mouse.h"
#include "shell/main_sequence.h"

namespace {

struct ExitLine {
  int Column;
  int Row;
  int Color;
  const char* Text;
};

// Row 4 stays blank.
constexpr ExitLine ExitScreenLines[] = {
    {16, 1, 15, "Velmo 0.1 - codes and decodes one file with a password"},
    {25, 2, 13, "a light one-byte mask, not encryption"},
    {28, 3, 11, "run without parameters for the full screen"},
    {38, 5, 9, "use:"},
    {12, 6, 10, "velmo.exe [(-/+)c] <input_file> <output_file> <password>"},
    {36, 7, 12, "Switches:"},
    {33, 8, 11, "  +c   - code  "},
    {33, 9, 11, "  -c   - decode"},
};

}  // namespace

void HideCursor() {
  SetCursorShape(CursorHiddenLine);
}
void ShowCursor() {
  SetCursorShape(CursorShownLine);
}

[[noreturn]] static void ShowMouseError() {
  ShowCursor();
  SetTextMode(TextMode80x25);
  ClearScreen();
  WriteText(StrOf("Error: Can't load Mouse Driver !!!"));
  EndProgram(0);
}

bool MouseDriverFound = false;

void StartProgram() {
  MouseDriverFound = MouseReset();
  if (!MouseDriverFound && ParameterCount() != 4) ShowMouseError();
  RunMainSequence();
}

void ShowExitScreen() {
  ShowCursor();
  SetTextMode(TextMode80x25);
  ClearScreen();
  for (const ExitLine& line : ExitScreenLines) {
    MoveCursor(line.Column, line.Row);
    SetTextColor(line.Color);
    WriteText(StrOf(line.Text));
  }
  EndProgram(0);
}
