// SPDX-License-Identifier: MIT
// The polled keyboard. Keys and the pointer change only at a wait: AwaitInput, WaitMs or
// ReadKeyCode. A break pending ends the program at every call.
#pragma once

#include <cstdint>

// Never waits; true also while an extended key's second code is pending.
bool KeyWaiting();
// The next key code, waiting for one if needed. Keys without a character read as 0, and the
// next call returns the scan code at once.
uint8_t ReadKeyCode();
