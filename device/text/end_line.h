// SPDX-License-Identifier: MIT
// A line for standard error, built in pieces after "velmo: ". File names are the user's own
// bytes, so they are kept as they are (a Str could not hold a long name and a reason).
#pragma once

#include <cstdint>

#include "device/text/str.h"

constexpr int EndLineCapacity = 1024;
struct EndLine {
  char Bytes[EndLineCapacity];
  int Length;
};
EndLine StartEndLine();
void AppendWords(EndLine& line, const char* words);
// Code page 437 text as UTF-8, as it is; room is kept for the line end.
void AppendGlyphs(EndLine& line, const Str& text);
// Code page 437 text as UTF-8, its trailing blanks dropped.
void AppendScreenText(EndLine& line, const Str& text);
// The name between single quotes; control characters (C0 and C1, as UTF-8 or as raw bytes)
// show as '?', so that a name cannot send the terminal a command.
void AppendName(EndLine& line, const Str& path);
void AppendNumber(EndLine& line, int64_t number);
