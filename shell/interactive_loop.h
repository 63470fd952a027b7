// SPDX-License-Identifier: MIT
// The interactive loop: hover, clicks and shortcut keys of the main screen, until Close,
// Ctrl+C or Esc end the program through the exit screen.
#pragma once

#include <cstdint>

// The key byte read by the interactive loop and left by the dialogs.
extern uint8_t MainKey;

[[noreturn]] void RunInteractiveLoop();
// The two option toggles, on a click or their key.
void ToggleCodeMode();
void ToggleHidePassword();
