// SPDX-License-Identifier: MIT
// Program start: the mouse check, the information options and the wrong command line.
#include "shell/start.h"

#include "device/console/console.h"
#include "device/console/mouse.h"
#include "device/program/break.h"
#include "device/program/program.h"
#include "device/program/report.h"
#include "screen/text_cursor.h"
#include "shell/command_line.h"
#include "shell/exit_codes.h"
#include "shell/main_sequence.h"
#include "velmo_version.h"

namespace {

// The answer to --help: this program's own usage, in the words of a Unix tool. The exit
// screen keeps the DOS program's usage text.
constexpr const char* UsageLines[] = {
    "Usage: velmo {+c|-c} INPUT OUTPUT PASSWORD",
    "       velmo [-h | --help | --version | --reset-terminal]",
    "Codes (+c) or decodes (-c) one file with a password and ends; without parameters",
    "Velmo shows its full screen, for the keys and the mouse. The coding is a light",
    "one-byte mask that keeps casual eyes out of a file; it is not encryption.",
    "",
    "  +c, +C             code INPUT into OUTPUT (any other switch word codes too)",
    "  -c, -C             decode a coded INPUT into OUTPUT",
    "  INPUT, OUTPUT      file names; - is standard input, or standard output",
    "  PASSWORD           - reads it instead: at a terminal without echo (twice when",
    "                     coding), otherwise one line of standard input",
    "",
    "Options:",
    "  -h, --help         print this text",
    "  --version          print the name and the version",
    "  --reset-terminal   give the terminal back after a kill -9 of velmo",
    "",
    "Exit status:",
    "  0          the run completed, or the full screen was closed",
    "  1          the run did not complete or could not start (standard error says",
    "             why), or no terminal for the full screen",
    "  2          a wrong command line, a password over 255 characters, or the input",
    "             and the password both -",
    "  2 to 162   a runtime error (\"Runtime error NNN at ...\" on the screen)",
    "  255        a break signal from outside, or the terminal hung up",
    "",
    "Full documentation: man velmo",
};

constexpr char VersionLine[] = "velmo " VELMO_VERSION;

// False when the text could not be written.
bool PrintUsage() {
  bool written = true;
  for (const char* line : UsageLines)
    written = PrintLine(StrOf(line)) && written;
  return written;
}

}  // namespace

[[noreturn]] static void ShowMouseError() {
  if (ParameterCount() > 0) ReportWrongCommandLine();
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
