// The coding run behind the Start button: Info panel, signature check, output creation and
// the byte loop with its progress bar, Close button and Esc.
#pragma once

#include <cstdint>

// The latest key read during the loop; 27 cancels the run.
extern uint8_t RunKey;

void RunCoding();
