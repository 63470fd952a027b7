// SPDX-License-Identifier: MIT
// The exit screen, the program's ordinary end, and the text cursor's two shapes.
#pragma once

// Exit codes beside 0 (an ordinary end), 255 (a break) and a runtime error's code: a run
// refused where nobody could go on from it, the mouse error, or output that could not be
// written (1); a wrong command line (2).
constexpr int RefusedExitCode = 1;
constexpr int WrongCommandLineExitCode = 2;

// One line of the exit screen.
struct ExitLine {
  int Column;
  int Row;
  int Color;
  const char* Text;
};

// The banner and the usage text, in the order they are written.
constexpr int ExitScreenLineCount = 8;
extern const ExitLine ExitScreenLines[ExitScreenLineCount];

// The 80x25 exit screen with the banner and the usage text, then the program's end with
// exitCode.
[[noreturn]] void EndOnExitScreen(int exitCode);
// The exit screen and exit code 0.
[[noreturn]] void ShowExitScreen();
// The hardware text cursor off (start line 32) and on (start line 6).
void HideCursor();
void ShowCursor();
