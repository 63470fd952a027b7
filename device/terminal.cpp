// Placeholder until the terminal presenter lands: nothing is drawn.
#include "device/terminal.h"

void OpenTerminal() {}
bool TerminalPresent() { return false; }
void PollDevice() {}
void PresentNow() {}
void WaitForInput(int) {}
void CloseTerminal() {}
