// Seams for tests that drive the device layer without a terminal.
#pragma once

#include <cstdint>

// Bytes as if the terminal had sent them: keys, mouse reports, focus reports.
void SimulateInput(const uint8_t* bytes, int count);
void SimulateInput(const char* bytes);
// Makes the mouse driver present (or absent) whatever standard input and output are.
void SimulateMouseDriver(bool present);
