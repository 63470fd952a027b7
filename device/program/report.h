// SPDX-License-Identifier: MIT
// Lines outside the screen: plain text on standard output (the answers to --help and
// --version, and the bytes of --reset-terminal), and the one line on standard error that says why
// the program failed, written once the terminal has been handed back so that it stays readable.
#pragma once

#include "device/text/end_line.h"
#include "device/text/str.h"

// Writes the text (code page 437, shown as UTF-8) and a line end to standard output; false
// when they could not be written.
bool PrintLine(const Str& text);
// The answer to --reset-terminal: what every ending sends to hand the terminal back (mouse and
// focus reports off, the Alt keys' settings restored, plain colours, the cursor, the normal
// screen), for a terminal left taken by a kill -9; false when it could not be written.
bool PrintTerminalReset();

// Keeps the line for standard error at the program's end, a later line replacing an earlier
// one; an ordinary end (the exit screen) then gives exit code 1 instead of 0.
void ReportAtEnd(const EndLine& line);
// No line and no failure: the session's last run completed.
void ClearEndReport();
// 1 after a failure was reported, else 0.
int OrdinaryEndCode();
// Writes the kept line, if there is one: EndProgram calls it once the final screen is printed.
void WriteEndReport();
