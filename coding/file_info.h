// SPDX-License-Identifier: MIT
// Source file information: the Info panel's five lines about the input file.
#pragma once

#include <cstdint>

#include "device/files.h"
#include "device/str.h"

// The run's input file: the Info panel opens it first, the run twice more.
extern FileVar InputFile;
// Length of the latest input file, in bytes.
extern int64_t SourceSize;
// The length is the input's size: a regular file that is not empty. Any other input (a pipe, a
// device, standard input, a file of /proc that says it is empty) is read to its end.
extern bool SourceSizeKnown;
// The attribute letters of the latest input file, each with its leading blank.
extern Str AttrLetters;

// Opens the input, fills and draws the five Info lines, and leaves the input open for the run.
// False (with the message in the status line) when the input cannot be opened.
bool ShowFileInfo(const Str& inputPath);
// The text after the last separator (backslash or slash) before the final character, or the
// whole path.
Str FileNameOfPath(const Str& path);
// Decimal text of at least two digits.
Str TwoDigits(uint16_t number);
// "Rozmiar: " with the whole kilobytes, a comma, the remaining bytes and " kB".
Str SizeLineText(int64_t size);
// "Rozmiar: ? kB": a stream's size is not known before it ends.
Str UnknownSizeLineText();
// Empties AttrLetters and collects the letters of an attribute word (" N" for none).
void CollectAttrLetters(uint16_t attributes);
