// SPDX-License-Identifier: MIT
// The key codes the program acts on, as ReadKeyCode gives them. A key without a character
// reads as KeyExtended and then its scan code, so several keys share one code: Alt+K's scan
// code is "%", Alt+U's is Ctrl+V, Alt+O's is Ctrl+X, and Ctrl+H is Backspace.
#pragma once

#include <cstdint>

constexpr uint8_t KeyExtended = 0;
constexpr uint8_t KeyCtrlA = 1;
constexpr uint8_t KeyCtrlC = 3;
constexpr uint8_t KeyBackspace = 8;  // and Ctrl+H
constexpr uint8_t KeyTab = 9;
constexpr uint8_t KeyEnter = 13;
constexpr uint8_t KeyAltU = 22;   // and Ctrl+V
constexpr uint8_t KeyCtrlX = 24;  // and Alt+O
constexpr uint8_t KeyEsc = 27;
constexpr uint8_t KeyAltS = 31;
constexpr uint8_t KeyAltK = 37;  // and "%"
