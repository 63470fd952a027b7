// Program start and the exit screen: the program's entry and its ordinary end.
#pragma once

// Exit codes beside 0 (an ordinary end), 255 (a break) and a runtime error's code: a run
// refused where nobody could go on from it, the mouse error, or output that could not be
// written (1); a wrong command line (2).
constexpr int RefusedExitCode = 1;
constexpr int WrongCommandLineExitCode = 2;

// "--help" or "-h" alone prints the usage text, "--version" alone the name and version, as
// plain text on standard output, "--reset-terminal" alone the bytes that hand a terminal back,
// and the program ends with 0. Called before the terminal is touched; any other command line
// returns at once.
void AnswerInformationOptions();

// Resets the mouse driver; without one and without exactly four parameters, ends with the
// mouse error; otherwise hands over to the main sequence. Never returns.
[[noreturn]] void StartProgram();
// What the start's reset found: a driver answers exactly when a person at a terminal can use
// the keys and the pointer.
extern bool MouseDriverFound;
// The 80x25 exit screen with the banner and the usage text, then exit code 0.
[[noreturn]] void ShowExitScreen();
// The same screen for a wrong command line, with exit code 2.
[[noreturn]] void RejectCommandLine();
// The hardware text cursor off (start line 32) and on (start line 6).
void HideCursor();
void ShowCursor();
