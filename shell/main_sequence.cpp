// SPDX-License-Identifier: MIT
// The main sequence: the main screen, then by the number of parameters the command-line run,
// the exit screen or the interactive loop.
#include "shell/main_sequence.h"

#include "device/console/console.h"
#include "device/console/mouse.h"
#include "device/program/break.h"
#include "device/program/program.h"
#include "screen/main_screen.h"
#include "screen/text_cursor.h"
#include "shell/command_line.h"
#include "shell/exit_codes.h"
#include "shell/exit_screen.h"
#include "shell/interactive_loop.h"

// A wrong command line shows the main screen for this moment before the usage: as long as
// the program's longest wait, which a person sees as a screen, and short enough not to hold
// up the usage.
constexpr uint16_t MainScreenMomentMs = 300;

void RunMainSequence(bool mouseDriverFound) {
  KeepSecret(&PasswordEntry.Text, sizeof PasswordEntry.Text);
  BuildMainScreen();
  HideCursor();
  MouseShow();
  int count = ParameterCount();
  if (count == 4 && CommandLineFits()) {
    RunCommandLine();
    // A refused run falls through to the loop; without a terminal nobody could use it, so a
    // script sees the failure, and why, instead of waiting for ever.
    if (!mouseDriverFound) EndProgram(RefusedExitCode);
  } else if (count > 0) {
    ReportWrongCommandLine();
    // The wait sends the screen first; without a terminal there is nobody to see it.
    if (mouseDriverFound) WaitMs(MainScreenMomentMs);
    EndOnExitScreen(WrongCommandLineExitCode);
  }
  RunInteractiveLoop();
}
