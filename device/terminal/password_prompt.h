// SPDX-License-Identifier: MIT
// The password read without entering the argument list: asked for at the terminal on standard
// input without echo, or taken as one line of standard input.
#pragma once

#include "device/text/str.h"

enum class PasswordRead { Read, TooLong };

// Writes the prompt to standard error and reads one line from the terminal with its echo off
// (the line end is echoed). An end of input gives what was typed so far. A break signal
// meanwhile gives the terminal its echo back and ends the program with 255.
PasswordRead PromptPassword(const char* prompt, Str& password);
// One line of standard input, its line end ("\n" or "\r\n") dropped; read a byte at a time, so
// that nothing after the line is taken.
PasswordRead ReadPasswordLine(Str& password);
