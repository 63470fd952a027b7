// Source file information: the Info panel's five lines about the input file.
#pragma once

#include <cstdint>

#include "device/str.h"

// Length of the latest input file, in bytes.
extern int64_t SourceSize;
extern Str AttrLetters;

// Opens the input, fills and draws the five Info lines, closes it. False (with the message in
// the status line) when the input cannot be opened.
bool ShowFileInfo(const Str& inputPath);
// The text after the last separator before the final character, or the whole path.
Str FileNameOfPath(const Str& path);
// Decimal text of at least two digits.
Str TwoDigits(uint16_t number);
// Decimal text, no leading blanks or zeros, a minus sign for negative numbers.
Str NumberText(int64_t number);
