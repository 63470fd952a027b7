// SPDX-License-Identifier: MIT
// Program start: the mouse check, the information options and the wrong command line.
#include "shell/start.h"

#include "device/console.h"
#include "device/mouse.h"
#include "device/program.h"
#include "device/report.h"
#include "screen/exit_screen.h"
#include "shell/main_sequence.h"
#include "velmo_version.h"

namespace {

// What --help adds to the usage text.
constexpr const char* OptionLines[] = {
    "Options:",
    "  -h, --help         print this text",
    "  --version          print the name and the version",
    "  --reset-terminal   give the terminal back after a kill -9 of velmo",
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

}  // namespace

[[noreturn]] static void ShowMouseError() {
  ShowCursor();
  SetTextMode(TextMode80x25);
  ClearScreen();
  WriteText(StrOf("Error: Can't load Mouse Driver !!!"));
  EndProgram(RefusedExitCode);
}

void StartProgram() {
  bool mouseDriverFound = MouseReset();
  if (!mouseDriverFound && ParameterCount() != 4) ShowMouseError();
  RunMainSequence(mouseDriverFound);
}

void AnswerInformationOptions() {
  if (ParameterCount() != 1) return;
  Str word = ParameterText(1);
  bool written = true;
  if (StrIs(word, "--help") || StrIs(word, "-h")) {
    written = PrintUsage();
  } else if (StrIs(word, "--version")) {
    written = PrintLine(StrOf(VersionLine));
  } else if (StrIs(word, "--reset-terminal")) {
    written = PrintTerminalReset();
  } else {
    return;
  }
  EndProgram(written ? 0 : RefusedExitCode);
}
