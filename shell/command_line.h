// SPDX-License-Identifier: MIT
// The command-line run: "[(-/+)c] <input_file> <output_file> <password>" fills the main
// screen's widgets and starts one coding run.
#pragma once

#include "device/text/str.h"

// Whether the four words can be taken whole: a word longer than a text holds would name
// another file once cut, so such a command line counts as a wrong one.
bool CommandLineFits();
// Keeps the line for standard error that tells a wrong command line, for the program's end:
// the usage, or the word too long to be taken.
void ReportWrongCommandLine();
// Sets the direction and the three fields from the parameters and runs the coding. Returns
// only when the run was refused before its loop.
void RunCommandLine();
// CodeMode for a switch word: "-c" and "-C" decode, anything else codes.
bool SwitchCodes(const Str& word);
