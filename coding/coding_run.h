// SPDX-License-Identifier: MIT
// The coding run behind the Start button: Info panel, signature check, output creation and
// the byte loop with its progress bar, Close button and Esc.
#pragma once

#include <cstdint>

#include "device/files.h"

// The run's output file.
extern FileVar OutputFile;
// The latest key read during the loop; 27 cancels the run.
extern uint8_t RunKey;

// The run's direction: the Koduj / Dekoduj box checked codes.
bool CodeMode();

// Codes or decodes the input path's file into the output path's file with the password, in
// the direction of CodeMode. Returns, except on a click on Close during the loop and at the end
// of a command-line run that reached the loop: both end the program through the exit screen.
void RunCoding();
