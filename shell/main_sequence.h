// SPDX-License-Identifier: MIT
// The main sequence: builds the main screen, then the command-line run, the exit screen or
// the interactive loop, by the number of parameters.
#pragma once

// mouseDriverFound: what the start's reset found; a driver answers exactly when a person at a
// terminal can use the keys and the pointer.
[[noreturn]] void RunMainSequence(bool mouseDriverFound);
