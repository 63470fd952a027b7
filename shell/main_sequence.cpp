// Stand-in main sequence until the interactive program arrives: straight to the exit screen.
#include "shell/main_sequence.h"

#include "shell/start.h"

uint8_t MainKey = 0;

void RunMainSequence() { ShowExitScreen(); }
void ToggleCodeMode() {}
void ToggleHidePassword() {}
