// SPDX-License-Identifier: MIT
// The texts of the Info panel's five lines about the input file.
#pragma once

#include <cstdint>

#include "coding/coding_job.h"
#include "device/text/str.h"

constexpr int InfoLineCount = 5;

// Name, size, attributes, time and date, in the order they stand.
struct InfoLines {
  Str Lines[InfoLineCount];
};

// The five lines for the input at path, from what its opening told.
InfoLines InfoLinesOf(const Str& path, const InputFacts& info);
// The text after the last separator (backslash or slash) before the final character, or the
// whole path.
Str FileNameOfPath(const Str& path);
// Decimal text of at least two digits.
Str TwoDigits(uint16_t number);
// "Rozmiar: " with the whole kilobytes, a comma, the remaining bytes and " kB".
Str SizeLineText(int64_t size);
// "Rozmiar: ? kB": a stream's size is not known before it ends.
Str UnknownSizeLineText();
// The letters of an attribute word, each with its leading blank (" N" for none).
Str AttrLettersOf(uint16_t attributes);
