// SPDX-License-Identifier: MIT
// Exit codes beside 0 (an ordinary end), 255 (a break) and a runtime error's code.
#pragma once

// A run refused where nobody could go on from it, the mouse error, or output that could not
// be written.
constexpr int RefusedExitCode = 1;
// A wrong command line.
constexpr int WrongCommandLineExitCode = 2;
