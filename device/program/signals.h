// SPDX-License-Identifier: MIT
// The signal handlers: a break, a stop from outside and the continue after it, window size
// changes, crashes and the other signals that end a program.
#pragma once

void InstallSignalHandlers();
// Holds off the asynchronous signals while the program ends.
void BlockSignals();
