// Lines outside the screen: plain text on standard output (the answers to --help and
// --version), and the one line on standard error that says why the program failed, written
// once the terminal has been handed back so that it stays readable.
#pragma once

#include "device/str.h"

// Writes the text (code page 437, shown as UTF-8) and a line end to standard output; false
// when they could not be written.
bool PrintLine(const Str& text);
// Keeps "velmo: " and the message, its trailing blanks dropped, for standard error at the
// program's end. A later message replaces an earlier one.
void ReportAtEnd(const Str& message);
// Keeps a second line, "velmo: " and the reason, written after the first: why a file was
// refused. An empty reason drops the one kept.
void ReportReasonAtEnd(const Str& reason);
// Writes the kept lines, if there are any: EndProgram calls it once the final screen is printed.
void WriteEndReport();
