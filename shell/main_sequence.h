// The main sequence: builds the main screen, then the command-line run, the exit screen or
// the interactive loop, by the number of parameters.
#pragma once

#include <cstdint>

// The key byte read by the interactive loop and by the dialogs.
extern uint8_t MainKey;

[[noreturn]] void RunMainSequence();
void ToggleCodeMode();
void ToggleHidePassword();
