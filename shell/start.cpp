// Program start and the exit screen.
#include "shell/start.h"

#include "device/console.h"
#include "device/mouse.h"
#include "device/program.h"
#include "device/report.h"
#include "shell/main_sequence.h"
#include "velmo_version.h"

namespace {

struct ExitLine {
  int Column;
  int Row;
  int Color;
  const char* Text;
};

// Row 4 stays blank.
constexpr ExitLine ExitScreenLines[] = {
    {16, 1, 15, "Velmo " VELMO_VERSION " - codes and decodes one file with a password"},
    {25, 2, 13, "a light one-byte mask, not encryption"},
    {28, 3, 11, "run without parameters for the full screen"},
    {38, 5, 9, "use:"},
    {12, 6, 10, "velmo.exe [(-/+)c] <input_file> <output_file> <password>"},
    {36, 7, 12, "Switches:"},
    {33, 8, 11, "  +c   - code  "},
    {33, 9, 11, "  -c   - decode"},
};

// The usage text is the exit screen's from "use:" on.
constexpr int FirstUsageRow = 5;

// What --help adds to the usage text.
constexpr const char* OptionLines[] = {
    "Options:",
    "  -h, --help   print this text",
    "  --version    print the name and the version",
    "Without parameters Velmo shows its full screen, for the keys and the mouse.",
};

constexpr char VersionLine[] = "velmo " VELMO_VERSION;

// The usage lines as plain text, as Unix tools print them; false when they could not be
// written.
bool PrintUsage() {
  bool written = true;
  for (const ExitLine& line : ExitScreenLines) {
    if (line.Row < FirstUsageRow) continue;
    Str text = StrOf(line.Text);
    TrimEnd(text);
    written = PrintLine(text) && written;
  }
  for (const char* line : OptionLines)
    written = PrintLine(StrOf(line)) && written;
  return written;
}

[[noreturn]] void EndOnExitScreen(int exitCode) {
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
  EndProgram(RefusedExitCode);
}

bool MouseDriverFound = false;

void StartProgram() {
  MouseDriverFound = MouseReset();
  if (!MouseDriverFound && ParameterCount() != 4) ShowMouseError();
  RunMainSequence();
}

void AnswerInformationOptions() {
  if (ParameterCount() != 1) return;
  Str word = ParameterText(1);
  bool written = true;
  if (StrIs(word, "--help") || StrIs(word, "-h")) {
    written = PrintUsage();
  } else if (StrIs(word, "--version")) {
    written = PrintLine(StrOf(VersionLine));
  } else {
    return;
  }
  EndProgram(written ? 0 : RefusedExitCode);
}

// 0, or 1 when a session started with the four words did not end on a completed run.
void ShowExitScreen() {
  EndOnExitScreen(OrdinaryEndCode());
}

void RejectCommandLine() {
  EndOnExitScreen(WrongCommandLineExitCode);
}
