// SPDX-License-Identifier: MIT
// Seams for tests that drive the device layer without a terminal.
#pragma once

#include <cstdint>

// Bytes as if the terminal had sent them: keys, mouse reports, focus reports.
void SimulateInput(const uint8_t* bytes, int count);
void SimulateInput(const char* bytes);
// Makes the mouse driver present (or absent) whatever standard input and output are.
void SimulateMouseDriver(bool present);
// Puts the pointer at a position in driver units (8 per cell), finer than any terminal report,
// until the next MouseReset.
void SimulateDriverPosition(uint16_t x, uint16_t y);

// For the mouse driver: what the seams above asked for.
bool MouseDriverSimulated();
bool SimulatedDriverPosition(uint16_t& x, uint16_t& y);
void ForgetSimulatedPosition();
