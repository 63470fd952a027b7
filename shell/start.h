// SPDX-License-Identifier: MIT
// Program start: the program's entry, its information options and the ends it alone takes.
#pragma once

// "--help" or "-h" alone prints the usage text, "--version" alone the name and version, as
// plain text on standard output, "--reset-terminal" alone the bytes that hand a terminal back,
// and the program ends with 0. Called before the terminal is touched; any other command line
// returns at once.
void AnswerInformationOptions();

// Resets the mouse driver; without one and without exactly four parameters, ends with the
// mouse error; otherwise hands over to the main sequence with what the reset found. Never
// returns.
[[noreturn]] void StartProgram();
