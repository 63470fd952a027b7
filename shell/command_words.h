// SPDX-License-Identifier: MIT
// The words "-" of a command-line run, taken before the screen opens: standard input or output
// as the input or the output, and the password read instead of given as a word.
#pragma once

// Reads the password for the word "-" (asked for twice when coding, at a terminal) and refuses
// what cannot work, ending the program with one line on standard error: the input and the
// password both from standard input (2), coded bytes for a terminal, a terminal as the input,
// or two passwords that differ (1). Any other command line returns at once.
void TakeCommandWords();
