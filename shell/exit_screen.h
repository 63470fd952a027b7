// SPDX-License-Identifier: MIT
// The exit screen and the program's ordinary end.
#pragma once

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
