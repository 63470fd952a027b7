// SPDX-License-Identifier: MIT
// Unit tests drive the device layer without a terminal: bytes as if the terminal had sent
// them, and a mouse driver whatever standard input and output are.
#pragma once

#include <cstdint>

// Keys, pointer reports, focus reports: fed straight to the decoder the wait reads.
void SimulateInput(const uint8_t* bytes, int count);
void SimulateInput(const char* bytes);
// Makes the mouse driver present (or absent) at the next MouseReset.
void SimulateMouseDriver(bool present);
