// Program start and the exit screen: the program's entry and its ordinary end.
#pragma once

// Resets the mouse driver; without one and without exactly four parameters, ends with the
// mouse error; otherwise hands over to the main sequence. Never returns.
[[noreturn]] void StartProgram();
// What the start's reset found: a driver answers exactly when a person at a terminal can use
// the keys and the pointer.
extern bool MouseDriverFound;
// The 80x25 exit screen with the banner and the usage text, then exit code 0.
[[noreturn]] void ShowExitScreen();
// The hardware text cursor off (start line 32) and on (start line 6).
void HideCursor();
void ShowCursor();
